// Master files: one arrival per send, records handed out in the order the selection
// asks for, and names that were never delivered refused.

#include "SuitedFixture.h"

#include "suited/MasterFiles.h"

#include "platform/rqm/Record.h"

namespace suitedtest {
namespace {

// Checks how master files are queued, sent and read back on a request object. A name is queued, a
// send delivers the queue, and only then can its records be read, as a collection or as an array,
// sorted by up to three levels that the selection names. Deliver does the first two steps and
// counts the arrival events; what was delivered belongs to the request object that asked. Level
// parsing and number errors are tested by direct calls, without going through a link.
class SuitedMasterFiles : public SuitedSessionTest {
protected:
    // Queues the names, sends them and counts the arrivals that follow.
    int Deliver(const std::vector<QByteArray>& names, bool refresh = false)
    {
        for (const QByteArray& name : names)
            c_->Must(kRequest, names::kADDMF, {Value(name), Value(QByteArray(" ")), Value(QByteArray(""))});
        // Events left from an earlier send would be counted again, so the list starts empty.
        c_->Events().clear();
        c_->Must(kRequest, names::kGetRequestedMF, {wire::Bool(refresh)});
        // Every arrival of this send comes before the answer to a later call.
        c_->Must(kRequest, names::kHaveSettingsToUpdate);
        int arrivals = 0;
        for (const Frame& e : c_->Events())
            arrivals += e.member == names::kDoneGettingMF && e.object == kRequest;
        // Any other event, or an arrival for another object, makes the two numbers differ and
        // fails the calling test.
        EXPECT_EQ(static_cast<size_t>(arrivals), c_->Events().size());
        return arrivals;
    }

};

TEST_F(SuitedMasterFiles, EverySendBringsExactlyOneArrival)
{
    // The arrival marks the send and not a file: no name, an unknown one or two names all give
    // one, so a client can wait for it in every case.
    EXPECT_EQ(Deliver({}), 1) << "an empty queue";
    EXPECT_EQ(Deliver({"NO.SUCH.FILE"}), 1) << "an unknown name";
    EXPECT_EQ(Deliver({"SYSCTL.D_USER", "TEST.NUMBERS"}), 1) << "two names";
    EXPECT_EQ(Deliver({"SYSCTL.D_USER"}, true), 1) << "a refresh";
}

TEST_F(SuitedMasterFiles, OnlyDeliveredNamesCanBeRead)
{
    const Value selection = Coll({{"SortFieldName1", "UserID"}, {"SortAlpha1", "Yes"}, {"SortASC1", "Yes"},
                                  {"MFName", "SYSCTL.D_USER"}, {"SaveMFName", "D_USER1"}});
    EXPECT_EQ(c_->ErrorOf(kRequest, names::kSetupMF, {selection}), names::kErrBadArgument);
    EXPECT_EQ(c_->ErrorOf(kRequest, names::kReturnMFAsCollection, {selection}), names::kErrBadArgument);
    EXPECT_EQ(c_->ErrorOf(kRequest, names::kGetMF, {Value(QByteArray("SYSCTL.D_USER"))}), names::kErrBadArgument);

    // An unknown name gets its arrival but stays unreadable, so an arrival alone does not mean
    // that there are records.
    Deliver({"NO.SUCH.FILE"});
    EXPECT_EQ(c_->ErrorOf(kRequest, names::kGetMF, {Value(QByteArray("NO.SUCH.FILE"))}), names::kErrBadArgument);

    // Delivery matches without regard to case or trailing blanks, and the file can then be read
    // under the name in capitals.
    Deliver({"sysctl.d_user  "});
    EXPECT_EQ(c_->ErrorOf(kRequest, names::kSetupMF, {selection}), 0);
    const auto stored = c_->Must(kRequest, names::kGetMF, {Value(QByteArray("SYSCTL.D_USER"))});
    ASSERT_EQ(stored.size(), 1u);
    const auto records = CollOf(stored[0]);
    ASSERT_EQ(records->Count(), 3);
    const auto first = std::dynamic_pointer_cast<rqm::Record>(records->At(1).Object());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Fields(), (std::vector<rqm::Record::Field_t>{
                                   {"UserID", "ZED"}, {"ServerUserName", "ZEDHU"}, {"Description", "Last"}}))
        << "GetMF keeps the stored order and the fields' order";

    // A request object of its own has had nothing delivered.
    EXPECT_EQ(c_->ErrorOf(kRequest + 1, names::kGetMF, {Value(QByteArray("SYSCTL.D_USER"))}), names::kErrBadArgument);
}

TEST_F(SuitedMasterFiles, RecordsComeInTheOrderOfUpToThreeStableLevels)
{
    Deliver({"TEST.NUMBERS"});
    // Records: b 10 x, a 9 y, c " 2.5" x, d &H10 y, B 10 y, e abc x (stored in that order).
    const struct {
        const char* name;
        std::vector<std::pair<QByteArray, QByteArray>> levels;  // field name, then "alpha asc" flags
        QByteArray order;
    } cases[] = {
        {"text ascending, binary: capitals first", {{"Name", "Yes Yes"}}, "Babcde"},
        {"text descending", {{"Name", "Yes No"}}, "edcbaB"},
        {"numbers ascending by Val, ties in stored order", {{"Amount", "No Yes"}}, "ec" "abBd"},
        {"numbers descending", {{"Amount", "No No"}}, "dbBac" "e"},
        {"text compares digits as text", {{"Amount", "Yes Yes"}}, "cdbBa" "e"},
        {"two levels", {{"Group", "Yes Yes"}, {"Amount", "No No"}}, "bce" "dBa"},
        {"three levels", {{"Group", "Yes No"}, {"Amount", "No Yes"}, {"Name", "Yes No"}}, "aBd" "ecb"},
        {"a field name of any case", {{"group", "Yes Yes"}}, "bce" "adB"},
        {"an unknown field keeps the stored order", {{"Nothing", "Yes Yes"}}, "bacdBe"},
    };
    // As numbers the amounts are b 10, a 9, c 2.5, d 16 (from &H10), B 10 and e 0 (from abc).
    // Ascending gives e c a b B d, descending d b B a c e: b stays before B both ways, as ties are
    // not reversed. In the three-level case no two records of a group have equal amounts, so the
    // third level never decides.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto selection = std::make_shared<kernel::ZRVCollection>();
        int n = 0;
        for (const auto& [field, flags] : c.levels) {
            // The keys are numbered from 1, so the first level goes under SortFieldName1,
            // SortAlpha1 and SortASC1.
            const QByteArray number = QByteArray::number(++n);
            const QList<QByteArray> f = flags.split(' ');
            selection->Add(field, "SortFieldName" + number);
            selection->Add(f[0], "SortAlpha" + number);
            selection->Add(f[1], "SortASC" + number);
        }
        selection->Add(QByteArray("TEST.NUMBERS"), "MFName");
        selection->Add(QByteArray("N1"), "SaveMFName");
        const auto asCollection = c_->Must(kRequest, names::kReturnMFAsCollection, {Value(selection)});
        // The array call takes the same selection and must give the same order as the collection.
        const auto asArray = c_->Must(kRequest, names::kReturnMFAsArray, {Value(selection), wire::Bool(false)});
        ASSERT_EQ(asCollection.size(), 1u);
        ASSERT_EQ(asArray.size(), 1u);
        QByteArray order;
        for (const auto& entry : *CollOf(asCollection[0]))
            order += std::dynamic_pointer_cast<rqm::Record>(entry.Object())->Field("Name");
        EXPECT_EQ(order, c.order);
        QByteArray arrayOrder;
        for (const Value& item : wire::AsArray(asArray[0])->items)
            arrayOrder += wire::AsRecord(item)->Field("Name");
        EXPECT_EQ(arrayOrder, c.order);
    }

    // A third level without a second is no level.
    const auto selection = std::make_shared<kernel::ZRVCollection>();
    // The keys with number 2 are left out, so only level 1 counts and the three keys of level 3
    // have no effect.
    selection->Add(QByteArray("Group"), "SortFieldName1");
    selection->Add(QByteArray("Yes"), "SortAlpha1");
    selection->Add(QByteArray("Yes"), "SortASC1");
    selection->Add(QByteArray("Name"), "SortFieldName3");
    selection->Add(QByteArray("Yes"), "SortAlpha3");
    selection->Add(QByteArray("No"), "SortASC3");
    EXPECT_EQ(suited::SortLevelsOf(*selection).size(), 1u);
}

TEST(SuitedSortLevels, ANumberThatCannotBeReadRaisesTheRuntimesError)
{
    // Nine hex digits do not fit in 32 bits, so reading the second text as a number overflows. Two
    // records give the sort something to compare.
    QList<suited::MfRecord> records{{{"N", "1"}}, {{"N", "&H1FFFFFFFF"}}};
    try {
        suited::SortRecords(records, {{"N", false, true}});
        ADD_FAILURE() << "no error";
    } catch (const rt::RuntimeError& e) {
        // In Visual Basic's numbering, error 6 is Overflow.
        EXPECT_EQ(e.Number(), 6);
    }
}

}  // namespace
}  // namespace suitedtest
