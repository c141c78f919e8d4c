// One working day against the simulator over TCP: the day opened on the way into a fiscal
// storage document, the status and a document read, an archive saved, a marking code accepted,
// a notification confirmed, and the day closed.
#include <gtest/gtest.h>

#include <string>

#include "tests/classic/fs_documents/fs_documents_bench.hpp"
#include "tests/support/temp_file.hpp"

namespace vestra {
namespace fs_day_end_to_end_test {

using test::Bytes;
using test::FsDocumentsBench;

// Mode 4 is the closed day from which the test starts and to which it returns. The notification's
// 40 bytes of 0x5A and its checksum 0x1234 are repeated as literals in the test, so the two must
// change together.
sim::DeviceState closedDayWithDocuments() {
    sim::DeviceState s;
    s.mode = 4;
    sim::fillSampleArchive(s.fs);
    s.marking.notifications.push_back({21, {25, 3, 1, 10, 20}, Bytes(40, 0x5A), 0x1234});
    return s;
}

TEST(FsDay, OpenReadArchiveMarkNotifyClose) {
    FsDocumentsBench bench(closedDayWithDocuments());
    classic_interface& ci = bench.ci;

    // This must be set before the document is begun: it lets the call below open the closed day by
    // itself, moving the mode from 4 to 2.
    ci.Set_AutoOpenSession(true);
    ASSERT_EQ(ci.FNBeginCorrectionReceipt(), 0) << ci.Get_ResultCodeDescription();
    EXPECT_EQ(bench.device.state().mode & 0x0F, 2);
    // The begun document is dropped, so the steps that follow run with the day open but no
    // document pending.
    ASSERT_EQ(ci.FNCancelDocument(), 0) << ci.Get_ResultCodeDescription();

    ASSERT_EQ(ci.FNGetStatus(), 0) << ci.Get_ResultCodeDescription();
    EXPECT_EQ(ci.Get_DocumentNumber(), 5u);

    // Value 1 for function 2 switches the document text to JSON. The setting takes effect through
    // SetDeviceFunction, not through the two property writes.
    ci.Set_DeviceFunctionNumber(2);
    ci.Set_ValueOfFunctionInteger(1);
    ASSERT_EQ(ci.SetDeviceFunction(), 0);
    ci.Set_DocumentNumber(3);
    ASSERT_EQ(ci.FNGetDocumentAsString(), 0) << ci.Get_ResultCodeDescription();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(ci.Get_StringForPrinting().rfind("{\"tag\":3,", 0), 0u) << ci.Get_StringForPrinting();

    test::TempFile archive;
    ASSERT_EQ(ci.FNBeginReadArchive(), 0) << ci.Get_ResultCodeDescription();
    for (std::uint32_t n : {2, 3}) {
        ci.Set_DocumentNumber(n);
        ASSERT_EQ(ci.FNReadArchiveItem(), 0) << ci.Get_ResultCodeDescription();
    }
    ci.Set_FileName(archive.path);
    ASSERT_EQ(ci.FNSaveArchive(), 0) << ci.Get_ResultCodeDescription();
    const Bytes file = archive.read();
    // Three records need 8 bytes of header and 12 of offsets, so a longer file has content after
    // the table. Stopping here also keeps the 8-byte slice below within range.
    ASSERT_GT(file.size(), 20u);
    // The count is a little-endian 32-bit 3: the registration document, added by
    // FNBeginReadArchive, and the two items read in the loop.
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 8), (Bytes{'C', 'R', 'P', 'T', 3, 0, 0, 0}));

    ci.Set_BarCode("010460123456789021ABC");
    ci.Set_ItemStatus(1);
    ci.Set_CheckItemMode(0);
    ci.Set_TLVData({});
    ASSERT_EQ(ci.FNCheckItemBarcode(), 0) << ci.Get_ResultCodeDescription();
    ASSERT_EQ(ci.FNAcceptMarkingCode(), 0) << ci.Get_ResultCodeDescription();
    EXPECT_EQ(bench.device.state().marking.acceptedCodes,
              std::vector<Bytes>{test::bytesOf("010460123456789021ABC")});

    ASSERT_EQ(ci.FNBeginReadNotifications(), 0) << ci.Get_ResultCodeDescription();
    std::string notification;
    // The simulator gives at most 32 bytes a block; the size bounds the loop.
    for (int block = 0; block < 4 && notification.size() < 40; ++block) {
        ASSERT_EQ(ci.FNReadNotificationBlock(), 0) << ci.Get_ResultCodeDescription();
        // DataBlock holds one block at a time, so the pieces are joined here: 32 bytes, then the
        // remaining 8.
        notification += ci.Get_DataBlock();
    }
    EXPECT_EQ(notification, std::string(40, 'Z'));
    // The checksum has to be the one stored with the notification; confirming then removes it from
    // the simulator's queue.
    ci.Set_CheckSum(0x1234);
    ASSERT_EQ(ci.FNConfirmNotificationRead(), 0) << ci.Get_ResultCodeDescription();
    EXPECT_TRUE(bench.device.state().marking.notifications.empty());

    ASSERT_EQ(ci.FNCloseSession(), 0) << ci.Get_ResultCodeDescription();
    EXPECT_EQ(bench.device.state().mode & 0x0F, 4);
    // The bench clears the requests only after connecting, so these counts cover the whole day:
    // one opening and one closing.
    EXPECT_EQ(bench.sent(0xE0).size(), 1u);
    EXPECT_EQ(bench.sent(0x41).size(), 1u);
}

}  // namespace fs_day_end_to_end_test
}  // namespace vestra
