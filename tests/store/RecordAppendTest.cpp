#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include "store/RecordAppend.h"
#include "support/FaultyFileServices.h"
#include "support/TempDirectory.h"

namespace {

class RecordAppendTest : public testing::Test {
protected:
    TTempDirectory directory_;
    const std::vector<TAddressRecord> newRecords_ = {NamedRecord("Neu 1"), NamedRecord("Neu 2"),
                                                     NamedRecord("Neu 3")};
    // Two records and 90 stray bytes, which appending covers.
    const std::string before_ = FileOf({NamedRecord("Alt 1"), NamedRecord("Alt 2")}) + std::string(90, 'x');
};

TEST_F(RecordAppendTest, AppendsAfterTheLastWholeRecordAndFlushes) {
    WriteFileBytes("Daten.dat", before_);
    TFaultyFileServices files;
    TRecordStore store("Daten.dat", files);
    store.OpenExisting();
    AppendAllOrNothing(store, newRecords_);
    EXPECT_EQ(files.Calls().back(), TFileCall::FDataSync);
    EXPECT_EQ(store.RecordCount(), 5);
    store.Close();
    EXPECT_EQ(ReadFileBytes("Daten.dat"), before_.substr(0, 1020) + FileOf(newRecords_));
}

TEST_F(RecordAppendTest, AFailureLeavesTheFileAsItWas) {
    const std::pair<const char*, std::function<void(TFaultyFileServices&)>> faults[] = {
        {"first write", [](TFaultyFileServices& f) { f.FailNth(1, EIO, TFileCall::PWrite); }},
        {"third write", [](TFaultyFileServices& f) { f.FailNth(3, ENOSPC, TFileCall::PWrite); }},
        {"short write", [](TFaultyFileServices& f) { f.ShortenNth(2, TFileCall::PWrite); }},
        {"flush", [](TFaultyFileServices& f) { f.FailNth(1, EIO, TFileCall::FDataSync); }},
    };
    for (const auto& [what, arm] : faults) {
        WriteFileBytes("Daten.dat", before_);
        TFaultyFileServices files;
        TRecordStore store("Daten.dat", files);
        store.OpenExisting();
        arm(files);
        EXPECT_THROW(AppendAllOrNothing(store, newRecords_), StoreError) << what;
        store.Close();
        EXPECT_EQ(ReadFileBytes("Daten.dat"), before_) << what;
    }
}

TEST_F(RecordAppendTest, AFailedUndoSaysSo) {
    WriteFileBytes("Daten.dat", before_);
    TFaultyFileServices files;
    TRecordStore store("Daten.dat", files);
    store.OpenExisting();
    files.FailNth(2, ENOSPC, TFileCall::PWrite);
    files.FailNth(1, EIO, TFileCall::FTruncate);
    try {
        AppendAllOrNothing(store, newRecords_);
        FAIL() << "no error";
    } catch (const RollbackError& error) {
        EXPECT_EQ(error.Code(), StoreCode::DiskFull);
        EXPECT_EQ(error.UndoCode(), StoreCode::WriteFault);
    }
}

TEST_F(RecordAppendTest, AReaderNeedsNoLockAndCannotWrite) {
    WriteFileBytes("Daten.dat", before_);
    TRecordStore holder("Daten.dat");
    holder.OpenExisting();
    TRecordStore reader("daten.DAT");
    reader.OpenForReading();
    EXPECT_EQ(reader.RecordCount(), 2);
    EXPECT_EQ(reader.ByteSize(), 1110);
    TAddressRecord record{};
    reader.Seek(1);
    reader.ReadNext(record);
    EXPECT_EQ(record.Text(TRecordField::Name), "Alt 2");
    EXPECT_THROW(reader.WriteNext(record), StoreError);
    EXPECT_EQ(ReadFileBytes("Daten.dat"), before_);
}

}  // namespace
