// The catalogues: every property and method by name, with the counts the interface promises.
#include "classic/classic_catalogue.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace vestra {
namespace {

// Pins the property and method tables to fixed totals, kinds and names, so a row that is added,
// dropped or retyped shows up as a failed comparison. The tests walk the tables and call their
// lookup functions directly, with no device or connection involved. Property rows are tallied by
// the type they expose, once for reading and again if settable; method rows are split by state and
// by whether they run another method's body. A deliberate change to the tables needs the expected
// numbers here changed with it.
struct KindCount {
    std::size_t get = 0;
    std::size_t set = 0;
    bool operator==(const KindCount&) const = default;
};

// How the Get_ and Set_ operations divide by the type they take and give; a flag read and
// written as an integer counts with the integers.
std::string apiKind(PropertyKind kind) {
    switch (kind) {
        case PropertyKind::Int32:
        case PropertyKind::FlagInt:
            return "int32";
        case PropertyKind::UInt32:
            return "uint32";
        case PropertyKind::Int64:
            return "int64";
        case PropertyKind::UInt64:
            return "uint64";
        case PropertyKind::Double:
            return "double";
        case PropertyKind::Bool:
            return "bool";
        case PropertyKind::String:
            return "string";
        case PropertyKind::Bytes:
            return "bytes";
        // ConnectionType and CodePage land here, and so would a newly added kind, which would then
        // raise the enum count instead of failing to compile.
        default:
            return "enum";
    }
}

TEST(ClassicCatalogue, PropertyCountsByKind) {
    std::map<std::string, KindCount> counts;
    std::size_t settable = 0;
    for (const auto& p : kClassicProperties) {
        ++counts[apiKind(p.kind)].get;
        if (p.settable()) {
            ++counts[apiKind(p.kind)].set;
            ++settable;
        }
    }
    EXPECT_EQ(std::size(kClassicProperties), 749u);
    EXPECT_EQ(settable, 558u);
    // The rows add up to the totals above: the first numbers sum to 749 and the second to 558, so
    // a retyped property must move between two rows.
    const std::map<std::string, KindCount> expected{
        {"int32", {439, 354}}, {"uint32", {12, 9}}, {"int64", {61, 45}},
        {"uint64", {4, 4}},    {"double", {5, 3}},  {"bool", {108, 67}},
        {"string", {110, 66}}, {"bytes", {4, 4}},   {"enum", {6, 6}},
    };
    // Walks the expected kinds, not the found ones; a kind with no rows is created by the lookup
    // as 0 and 0 and fails with its name printed.
    for (const auto& [kind, count] : expected) {
        EXPECT_EQ(counts[kind].get, count.get) << kind;
        EXPECT_EQ(counts[kind].set, count.set) << kind;
    }
}

TEST(ClassicCatalogue, MethodCountsAndSharedBodies) {
    EXPECT_EQ(std::size(kClassicMethods), 390u);
    std::size_t notSupported = 0;
    std::set<std::pair<std::string_view, std::string_view>> shared;
    for (const auto& m : kClassicMethods) {
        if (m.state == MethodState::NotSupported) ++notSupported;
        if (m.name != m.body) {
            shared.emplace(m.name, m.body);
            // The body belongs to a method of its own that is implemented too.
            const ClassicMethodInfo* owner = findClassicMethod(m.body);
            // Stops the test on a missing owner, because the next two checks read through the
            // pointer.
            ASSERT_NE(owner, nullptr) << m.body;
            EXPECT_NE(owner->state, MethodState::NotSupported);
            EXPECT_EQ(owner->state, m.state) << m.name;
        }
    }
    EXPECT_EQ(notSupported, 210u);
    // 210 unsupported plus 180 built gives the 390 rows, so moving a method from one state to the
    // other changes both numbers.
    EXPECT_EQ(std::count_if(std::begin(kClassicMethods), std::end(kClassicMethods),
                            [](const ClassicMethodInfo& m) { return m.built(); }),
              180);
    const std::set<std::pair<std::string_view, std::string_view>> expected{
        {"FNAcceptMakringCode", "FNAcceptMarkingCode"},
        {"PrintReportWithCleaning", "FNCloseSession"},
        {"DrawEx", "Draw"},
        {"FNOpenSession", "OpenSession"},
    };
    // Compares whole sets, so an unlisted alias fails just as a lost one does. Spelling is part of
    // the contract: FNAcceptMakringCode is a row of its own beside FNAcceptMarkingCode.
    EXPECT_EQ(shared, expected);
}

// One set takes the names of both tables, so a method that repeats a property's name fails too.
// Lookups match case: "beep" finds nothing while "Beep" finds a built method.
TEST(ClassicCatalogue, NamesAreUniqueAndNeverShared) {
    std::set<std::string_view> names;
    for (const auto& p : kClassicProperties) {
        EXPECT_TRUE(names.insert(p.name).second) << p.name;
        EXPECT_GE(p.name.size(), 3u);
        EXPECT_LE(p.name.size(), 31u);
    }
    for (const auto& m : kClassicMethods) {
        EXPECT_TRUE(names.insert(m.name).second) << m.name;
        EXPECT_FALSE(m.name.starts_with("Get_") || m.name.starts_with("Set_")) << m.name;
    }
    EXPECT_EQ(findClassicProperty("ComPath"), nullptr);
    EXPECT_EQ(findClassicMethod("beep"), nullptr);
    ASSERT_NE(findClassicMethod("Beep"), nullptr);
    EXPECT_TRUE(findClassicMethod("Beep")->built());
}

// Spot checks on rows whose kind, access or trait a general rule would not predict, such as
// DelayOnDisconnect, an integer flag, or EnteredTaxPassword, which is both read-only and secret.
TEST(ClassicCatalogue, SpecialRows) {
    struct Case {
        std::string_view name;
        PropertyKind kind;
        PropertyAccess access;
        PropertyTrait trait;
    };
    const Case cases[] = {
        {"AutoOFDExchange", PropertyKind::Bool, PropertyAccess::Hooked, PropertyTrait::Shared},
        {"AutoEoD", PropertyKind::Bool, PropertyAccess::Hooked, PropertyTrait::Plain},
        {"DelayOnDisconnect", PropertyKind::FlagInt, PropertyAccess::Settable,
         PropertyTrait::Plain},
        {"LDConnectionType", PropertyKind::ConnectionType, PropertyAccess::Settable,
         PropertyTrait::Plain},
        {"CodePage", PropertyKind::CodePage, PropertyAccess::Settable, PropertyTrait::Plain},
        {"ECRMode", PropertyKind::Int32, PropertyAccess::ReadOnly, PropertyTrait::Plain},
        {"AuthData", PropertyKind::Bytes, PropertyAccess::Settable, PropertyTrait::Secret},
        {"EnteredTaxPassword", PropertyKind::UInt32, PropertyAccess::ReadOnly,
         PropertyTrait::Secret},
        {"ConnectionURI", PropertyKind::String, PropertyAccess::Hooked, PropertyTrait::Plain},
        {"TransferBytes", PropertyKind::String, PropertyAccess::Settable, PropertyTrait::Secret},
    };
    for (const auto& c : cases) {
        const ClassicPropertyInfo* p = findClassicProperty(c.name);
        ASSERT_NE(p, nullptr) << c.name;
        EXPECT_EQ(p->kind, c.kind) << c.name;
        EXPECT_EQ(p->access, c.access) << c.name;
        EXPECT_EQ(p->trait, c.trait) << c.name;
    }
    std::size_t secrets = 0;
    for (const auto& p : kClassicProperties) secrets += p.secret() ? 1 : 0;
    // Guards the whole table: a row that gains or loses its secret mark changes this count even
    // when it is not among the cases above.
    EXPECT_EQ(secrets, 11u);
}

}  // namespace
}  // namespace vestra
