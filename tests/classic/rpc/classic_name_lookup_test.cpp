/*
 * Holds the lookups by name of classic properties and methods to the tables they search. One test
 * asks for each catalogue name and wants a pointer to the row at the same index, one compares
 * altered names with the linear scan of first_row_named, and one lists names that must give null.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <iterator>
#include <string>
#include <string_view>

#include "classic/classic_catalogue.hpp"
#include "classic/rpc/classic_rpc_tables.hpp"

namespace {

using namespace std::string_view_literals;

// What the lookups must match: the first row, in table order, with exactly that name.
template <class Row, class Rows>
const Row* first_row_named(const Rows& rows, std::string_view name) {
    for (const auto& row : rows) {
        // The stored length counts, not a terminator, so "Sale" and "Sale" plus a NUL character
        // are different names: four characters against five.
        if (std::string_view(row.name, row.name_length) == name) return &row;
    }
    return nullptr;
}

std::string other_case(std::string_view name) {
    std::string out(name);
    for (auto& c : out) {
        // isupper and its kin need an unsigned char value; a negative char would be undefined
        // behaviour. Characters without case pass unchanged, so "Summ10" becomes "sUMM10".
        const auto u = static_cast<unsigned char>(c);
        c = static_cast<char>(std::isupper(u) ? std::tolower(u) : std::toupper(u));
    }
    return out;
}

TEST(ClassicNameLookup, EveryCatalogueNameFoundAtItsOwnRow) {
    const auto methods = vestra::classic_methods();
    const auto properties = vestra::classic_properties();
    // Equal sizes must hold before the loops, which index the catalogue with positions taken from
    // the row tables.
    ASSERT_EQ(methods.size(), std::size(vestra::kClassicMethods));
    ASSERT_EQ(properties.size(), std::size(vestra::kClassicProperties));
    for (std::size_t i = 0; i < properties.size(); ++i) {
        const std::string_view name = vestra::kClassicProperties[i].name;
        // Comparing addresses asks for the very row at index i; a name held twice would fail at
        // one of its rows.
        EXPECT_EQ(vestra::find_classic_property(name), &properties[i]) << name;
        // The copy lives in another buffer, so the lookup has to compare characters, not the
        // address of the text.
        EXPECT_EQ(vestra::find_classic_property(std::string(name)), &properties[i]) << name;
    }
    for (std::size_t i = 0; i < methods.size(); ++i) {
        const std::string_view name = vestra::kClassicMethods[i].name;
        EXPECT_EQ(vestra::find_classic_method(name), &methods[i]) << name;
    }
}

// Each name bent the ways a client mistypes it; where a bent name is itself a row (a prefix
// like "Sale" of "SaleEx") the lookup must give that row, as a scan would.
TEST(ClassicNameLookup, NearMissesOfEveryNameAgreeWithAScan) {
    const auto check = [](std::string_view name) {
        // Needs a name of at least one character, as substr(1) throws on an empty one. "SaleEx"
        // gives "sALEeX", "SaleEx ", " SaleEx", "aleEx", "SaleE" and "SaleEx" with a NUL counted
        // in its length.
        const std::string variants[] = {other_case(name),
                                        std::string(name) + " ",
                                        " " + std::string(name),
                                        std::string(name.substr(1)),
                                        std::string(name.substr(0, name.size() - 1)),
                                        std::string(name) + '\0'};
        for (const auto& v : variants) {
            EXPECT_EQ(
                vestra::find_classic_property(v),
                first_row_named<vestra::classic_property_entry>(vestra::classic_properties(), v))
                << '"' << v << '"';
            EXPECT_EQ(vestra::find_classic_method(v),
                      first_row_named<vestra::classic_method_entry>(vestra::classic_methods(), v))
                << '"' << v << '"';
        }
    };
    for (const auto& row : vestra::classic_properties()) check(row.name);
    for (const auto& row : vestra::classic_methods()) check(row.name);
}

TEST(ClassicNameLookup, NamesThatAreNoRow) {
    struct miss {
        std::string_view name;
        bool property;  // else a method name
    };
    // A real name asked of the wrong table is a miss too: "Beep" as a property, "Connected" as a
    // method. The sv suffix keeps the NUL in "Sale\0", which a plain literal would lose.
    const miss misses[] = {
        {"", true},           {"", false},         {"price", true},     {"PRICE", true},
        {"Price ", true},     {" Price", true},    {"Pric", true},      {"ECRMod", true},
        {"ECRModeS", true},   {"Get_Price", true}, {"Beep", true},      {"beep", false},
        {"Beep ", false},     {"Bee", false},      {"SaleE", false},    {"Price", false},
        {"Connected", false}, {"\xff", true},      {"\xff", false},     {"0", true},
        {"0", false},         {"~", true},         {"Sale\0"sv, false}, {"A", true},
    };
    for (const auto& m : misses) {
        if (m.property) {
            EXPECT_EQ(vestra::find_classic_property(m.name), nullptr) << '"' << m.name << '"';
        } else {
            EXPECT_EQ(vestra::find_classic_method(m.name), nullptr) << '"' << m.name << '"';
        }
    }
}

}  // namespace
