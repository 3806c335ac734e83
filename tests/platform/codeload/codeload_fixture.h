#pragma once
// What the code loader's tests share: a temporary folder with an engine on it
// (modules reach the engine through the host table), and a file's bytes.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "engine/engine.h"

namespace codeload_test {

inline std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

template <class Base = ::testing::Test>
class EngineFolderTest : public Base {
  protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "codeload_test_XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        engine_ = std::make_unique<engine::Engine>(engine::EngineConfig{dir_ / "assets", dir_ / "data"});
    }
    void TearDown() override {
        engine_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::filesystem::path dir_;
    std::unique_ptr<engine::Engine> engine_;
};

}  // namespace codeload_test
