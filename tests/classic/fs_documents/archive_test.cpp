// The CRPT archive file: documents collected after the registration document, written whole,
// filtered to marked goods, and kept for another try when the file cannot be written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/crc.hpp>
#include <string>
#include <vector>

#include "tests/classic/fs_documents/fs_documents_bench.hpp"
#include "tests/support/temp_file.hpp"

namespace vestra {
namespace archive_test {

using test::Bytes;
using test::concat;
using test::FsDocumentsBench;
using test::le;
using test::TempFile;

// The sample archive, a shift closing (5) and a receipt of marked goods (7), neither with a
// ticket, so that their archive records are their stored bytes.
sim::DeviceState archiveState() {
    sim::DeviceState s;
    sim::fillSampleArchive(s.fs);
    s.fs.tickets.clear();
    sim::storeFsDocument(
        s.fs, 7, 3,
        concat({sim::tlvNumber(1040, 7, 4),
                sim::tlvStruct(1059, {sim::tlvText(1030, "\x95\xAB\xA5\xA1"),
                                      sim::tlv(1162, Bytes{0x44, 0x4D, 0, 0, 0, 0, 0, 1, 0x41})}),
                sim::tlvNumber(1020, 7538, 0)}));
    s.fs.tlvPortion = 20;
    return s;
}

struct Record {
    std::uint16_t type;
    Bytes bytes;
};

// The file as the format lays it out, from the documents' own bytes.
Bytes crptFile(const std::vector<Record>& records) {
    Bytes file = concat({{'C', 'R', 'P', 'T'}, le(records.size(), 4)});
    std::uint32_t offset = 0;
    for (const Record& r : records) {
        file = concat({file, le(offset, 4)});
        offset += static_cast<std::uint32_t>(r.bytes.size()) + 4;
    }
    for (const Record& r : records)
        file = concat({file, le(r.type, 2), le(r.bytes.size(), 2), r.bytes});
    boost::crc_32_type crc;
    crc.process_bytes(file.data(), file.size());
    return concat({file, le(crc.checksum(), 4)});
}

class Archive : public testing::Test {
  protected:
    void readDocuments(std::initializer_list<std::uint32_t> numbers) {
        ASSERT_EQ(ci.FNBeginReadArchive(), 0) << ci.Get_ResultCodeDescription();
        for (std::uint32_t n : numbers) {
            ci.Set_DocumentNumber(n);
            ASSERT_EQ(ci.FNReadArchiveItem(), 0) << n << ": " << ci.Get_ResultCodeDescription();
        }
    }

    sim::DeviceState state = archiveState();
    FsDocumentsBench bench{state};
    classic_interface& ci = bench.ci;
    TempFile file;
};

TEST_F(Archive, SavesTheRegistrationDocumentAndTheItemsInCallOrder) {
    // The registration document's own number adds nothing.
    readDocuments({5, 1, 7});
    ci.Set_FileName(file.path);
    ci.Set_MarkingOnly(false);
    ASSERT_EQ(ci.FNSaveArchive(), 0) << ci.Get_ResultCodeDescription();
    EXPECT_EQ(file.read(), crptFile({{1, state.fs.documents[1].tlv},
                                     {5, state.fs.documents[5].tlv},
                                     {3, state.fs.documents[7].tlv}}));

    // The list went with the file: a second save has nothing to write.
    EXPECT_EQ(ci.FNSaveArchive(), -9);
    EXPECT_EQ(ci.Get_ResultCodeDescription(), "Value is out of range");
    ci.Set_DocumentNumber(5);
    EXPECT_EQ(ci.FNReadArchiveItem(), -8);
    EXPECT_EQ(ci.Get_ResultCodeDescription(), "Call FNBeginReadArchive first");
}

TEST_F(Archive, MarkingOnlyKeepsTheDocumentsWithAProductCode) {
    readDocuments({5, 7});
    ci.Set_FileName(file.path);
    ci.Set_MarkingOnly(true);
    ASSERT_EQ(ci.FNSaveArchive(), 0) << ci.Get_ResultCodeDescription();
    EXPECT_EQ(file.read(),
              crptFile({{1, state.fs.documents[1].tlv}, {3, state.fs.documents[7].tlv}}));
}

TEST_F(Archive, ItemsNeedTheRegistrationDocumentFirst) {
    ci.Set_DocumentNumber(5);
    EXPECT_EQ(ci.FNReadArchiveItem(), -8);
    EXPECT_EQ(ci.Get_ResultCodeDescription(), "Call FNBeginReadArchive first");
    EXPECT_TRUE(bench.device.requests().empty());
}

TEST_F(Archive, AFileThatCannotBeWrittenFailsAndKeepsTheList) {
    readDocuments({5});
    // A FIFO nobody reads: a writer that opened it would wait here for good.
    const std::string fifo = file.path + ".fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        const char* reason;
    };
    const Case cases[] = {
        {"/tmp", "Is a directory"},
        {"/tmp/vestra-no-such-dir/archive.bin", "No such file or directory"},
        {"/dev/null", "not a regular file"},
        {fifo, "not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ci.Set_FileName(c.path);
        EXPECT_EQ(ci.FNSaveArchive(), -8);
        EXPECT_EQ(ci.Get_ResultCodeDescription(),
                  "unable to write archive file " + c.path + ": " + c.reason);
    }
    EXPECT_EQ(::unlink(fifo.c_str()), 0);
    struct stat info {};
    ASSERT_EQ(::stat("/dev/null", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));

    ASSERT_EQ(::chmod(file.path.c_str(), 0644), 0);
    ci.Set_FileName(file.path);
    ASSERT_EQ(ci.FNSaveArchive(), 0) << ci.Get_ResultCodeDescription();
    EXPECT_EQ(file.read(),
              crptFile({{1, state.fs.documents[1].tlv}, {5, state.fs.documents[5].tlv}}));
    // The archive is the client's alone.
    ASSERT_EQ(::stat(file.path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(Archive, AFailedReadLeavesTheListAsItWas) {
    readDocuments({5});
    ci.Set_DocumentNumber(404);
    EXPECT_EQ(ci.FNReadArchiveItem(), 8);
    ci.Set_FileName(file.path);
    ASSERT_EQ(ci.FNSaveArchive(), 0);
    EXPECT_EQ(file.read(),
              crptFile({{1, state.fs.documents[1].tlv}, {5, state.fs.documents[5].tlv}}));
}

}  // namespace archive_test
}  // namespace vestra
