// Property cells: the driver's and the client's write, and what a read gives.
#include "classic/property_cell.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace vestra {
namespace {

// Records every notification as "changed:Name" or "written:Name".
class RecordingNotificator : public PropertyNotificator {
  public:
    void changed(std::string_view name) override {
        // The view is copied into a string because the event is kept after the call returns.
        events.push_back("changed:" + std::string(name));
    }
    void written(std::string_view name) override {
        events.push_back("written:" + std::string(name));
    }
    // Gives one answer for all names; the cell's get() depends on it.
    bool isWritten(std::string_view) override { return writtenAnswer; }

    // Kept in call order, so comparing the list also checks that "changed" comes before "written".
    std::vector<std::string> events;
    bool writtenAnswer = true;
};

using Events = std::vector<std::string>;

// set() is the driver's write and assign() the client's. Both report "written" even for an equal
// value, but only set() adds "changed", and only when the value differs: over 5, writing 6 gives
// both events and writing 5 gives one.
TEST(PropertyCell, DriverAndClientWritesNotifyDifferently) {
    struct Case {
        const char* what;
        bool driverWrite;
        int value;
        Events events;
        int stored;
    };
    const Case cases[] = {
        {"driver write of the same value", true, 5, {"written:Tax1"}, 5},
        {"driver write of another value", true, 6, {"changed:Tax1", "written:Tax1"}, 6},
        {"client write of the same value", false, 5, {"written:Tax1"}, 5},
        {"client write of another value", false, 6, {"written:Tax1"}, 6},
    };
    for (const auto& c : cases) {
        RecordingNotificator n;
        PropertyCell<int> cell("Tax1", &n, 5);
        if (c.driverWrite) {
            cell.set(c.value);
        } else {
            cell.assign(c.value);
        }
        EXPECT_EQ(n.events, c.events) << c.what;
        EXPECT_EQ(cell.get(), c.stored) << c.what;
        // Writes never touch the initial value, which get() may have to return later.
        EXPECT_EQ(cell.initial(), 5) << c.what;
    }
}

// The stored value survives while get() hides it: current() still gives "new" after the
// notificator says the property isn't written.
TEST(PropertyCell, ReadGivesInitialValueWhenNotWritten) {
    RecordingNotificator n;
    PropertyCell<std::string> cell("INN", &n, "initial");
    cell.assign("new");
    EXPECT_EQ(cell.get(), "new");
    n.writtenAnswer = false;
    EXPECT_EQ(cell.get(), "initial");
    EXPECT_EQ(cell.current(), "new");
}

// With a null notificator there is nobody to ask whether the value was written, so get() returns
// the stored one.
TEST(PropertyCell, WithoutNotificatorStoresSilentlyAndReadsCurrent) {
    PropertyCell<std::vector<std::uint8_t>> cell("TLVData", nullptr, {});
    cell.set({1, 2});
    cell.assign({3});
    EXPECT_EQ(cell.get(), (std::vector<std::uint8_t>{3}));
}

// NaN differs from itself, so writing it over NaN counts as a change. -0.0 equals 0.0, so it
// doesn't, and the old value with its positive sign stays in place.
TEST(PropertyCell, DoubleEqualityFollowsIeee) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    RecordingNotificator n;
    PropertyCell<double> cell("Quantity", &n, nan);
    cell.set(nan);
    EXPECT_EQ(n.events, (Events{"changed:Quantity", "written:Quantity"}));

    n.events.clear();
    PropertyCell<double> zero("Quantity", &n, 0.0);
    zero.set(-0.0);
    EXPECT_EQ(n.events, (Events{"written:Quantity"}));
    EXPECT_FALSE(std::signbit(zero.get()));
}

}  // namespace
}  // namespace vestra
