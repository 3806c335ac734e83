#pragma once
// Reading a loaded module's table (module_abi.h). The loader and the load probe
// read it the same way, so a table that faults under the reader ends the probe
// and never the program.
#include <string>
#include <vector>

#include "module_abi.h"

namespace codeload {

struct TableMethod {
    std::string name;
    std::vector<codeload_param_type> params;
    codeload_method_fn fn = nullptr;
};

struct TableType {
    std::string name;
    std::vector<TableMethod> methods;
};

struct ModuleTable {
    std::string name;
    std::vector<TableType> types;
    void (*attach)(const codeload_host* host) = nullptr;
};

// Calls the module's manifest function and copies its table into out: "" when
// the table is valid, else what is wrong with it.
std::string ReadModuleTable(void* handle, ModuleTable& out);

}  // namespace codeload
