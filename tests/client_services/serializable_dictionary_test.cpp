/*
 * Checks a dictionary that is saved as two parallel JSON lists, one of keys and one of values, and
 * rebuilt from them in insertion order. The tests store with ToJson, load with FromJsonOverwrite
 * into an instance that may already hold pairs, then compare contents, order and the exceptions
 * raised. The last test is mostly about lookup, removal and copying.
 */
#include "client_services/serializable_dictionary.h"

#include <gtest/gtest.h>

#include "engine/serialization.h"

using AT::SerializableDictionary::SerializableDictionary;
using engine::JsonSerializer;

namespace {

// Copies the pairs in iteration order. The result is a vector, so a comparison fails on a wrong
// order as well as on wrong contents.
template <typename K, typename V>
std::vector<std::pair<K, V>> Pairs(const SerializableDictionary<K, V>& d) {
    std::vector<std::pair<K, V>> out;
    for (auto& [k, v] : d) out.emplace_back(k, v);
    return out;
}

}  // namespace

TEST(SerializableDictionary, EmptyStoresTwoEmptyLists) {
    SerializableDictionary<std::string, int> d;
    std::string json = JsonSerializer::ToJson(d);
    EXPECT_EQ(json, R"({"keys":[],"values":[]})");
    SerializableDictionary<std::string, int> back;
    // The pair put in beforehand shows that loading replaces the contents: a load that merged
    // would leave it behind.
    back["stale"] = 1;
    JsonSerializer::FromJsonOverwrite(json, back);
    EXPECT_TRUE(back.empty());
}

TEST(SerializableDictionary, RoundTripKeepsPairsInInsertionOrder) {
    SerializableDictionary<std::string, int> d;
    d.Add("zeta", 1);
    d.Add("alpha", 2);
    d["中"] = 3;
    std::string json = JsonSerializer::ToJson(d);
    EXPECT_EQ(json, R"({"keys":["zeta","alpha","中"],"values":[1,2,3]})");
    SerializableDictionary<std::string, int> back;
    JsonSerializer::FromJsonOverwrite(json, back);
    EXPECT_EQ(Pairs(back), (std::vector<std::pair<std::string, int>>{{"zeta", 1}, {"alpha", 2}, {"中", 3}}));
    // Changes after a store are not mirrored until the next store.
    d.Remove("alpha");
    d.Add("beta", 4);
    EXPECT_EQ(json, R"({"keys":["zeta","alpha","中"],"values":[1,2,3]})");
    EXPECT_EQ(JsonSerializer::ToJson(d), R"({"keys":["zeta","中","beta"],"values":[1,3,4]})");
}

TEST(SerializableDictionary, ListsOfDifferentLengthsFailAndLeaveItEmpty) {
    SerializableDictionary<int, std::string> d;
    // An old pair is present so that the final empty check proves a failed load drops it too, not
    // just the newly read pairs.
    d.Add(9, "old");
    try {
        JsonSerializer::FromJsonOverwrite(R"({"keys":[1,2],"values":["a"]})", d);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(
            e.what(),
            "there are 2 keys and 1 values after deserialization. Make sure that both key and value types "
            "are serializable.");
    }
    EXPECT_TRUE(d.empty());
}

TEST(SerializableDictionary, ADuplicateKeyEndsTheRebuildKeepingThePairsBefore) {
    SerializableDictionary<std::string, int> d;
    // Pairs are added from the front: a=1, b=2, then the second a throws, so c=4 is not reached
    // and a keeps 1.
    EXPECT_THROW(JsonSerializer::FromJsonOverwrite(R"({"keys":["a","b","a","c"],"values":[1,2,3,4]})", d),
                 std::invalid_argument);
    EXPECT_EQ(Pairs(d), (std::vector<std::pair<std::string, int>>{{"a", 1}, {"b", 2}}));
}

TEST(SerializableDictionary, BehavesAsADictionary) {
    SerializableDictionary<std::string, bool> d;
    d.Add("on", true);
    EXPECT_THROW(d.Add("on", false), std::invalid_argument);
    EXPECT_TRUE(d.ContainsKey("on"));
    bool v = false;
    EXPECT_TRUE(d.TryGetValue("on", v));
    EXPECT_TRUE(v);
    EXPECT_FALSE(d.TryGetValue("off", v));
    EXPECT_THROW(d.at("off"), std::out_of_range);
    auto copy = d;  // a copy has its own index
    copy["off"] = false;
    EXPECT_EQ(copy.Count(), 2u);
    EXPECT_EQ(d.Count(), 1u);
    EXPECT_TRUE(copy.Remove("on"));
    EXPECT_FALSE(copy.Remove("on"));
    EXPECT_TRUE(d.at("on"));
    std::string json = JsonSerializer::ToJson(d);
    EXPECT_EQ(json, R"({"keys":["on"],"values":[true]})");
}
