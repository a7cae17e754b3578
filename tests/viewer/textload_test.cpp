// Reading a text a piece at a time: the loader's unscrambling and the line index built in
// pieces must give exactly what the one-pass roads give, wherever the pieces split.
#include "TestSupport.h"
#include "ViewerTestSupport.h"

#include "util/Cipher.h"
#include "viewer/TextLoad.h"
#include "viewer/TextScan.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <vector>

namespace {

using viewertest::Report;

// Feeds files through the piecewise loader and compares the result with the text that was written
// or with the one-pass cipher and index functions. Open comes first and sizes the buffer, Step
// then fills it until Done, and an attached line index has to be begun and handed over before the
// first Step. Each loaded piece also goes to an optional sink, whose refusal ends the load early.
// The tests after the fixture's own drive the index directly through Begin, Extend and Finish. The
// fixture shares a temporary folder, a file counter that keeps names apart, and the cipher draw,
// which lives outside it.
class TextLoad : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    // The draw override outlives the fixture object, so an empty function is set here; otherwise
    // the last draw would carry over into later tests.
    void TearDown() override { util::SetCipherDrawForTesting({}); }

    // Each call takes a fresh number, so earlier copies stay intact. The file closes as f goes out
    // of scope, so its bytes are written out before the loader opens the path.
    QString Write(const QByteArray& bytes)
    {
        const QString path = dir_.filePath(QStringLiteral("copy%1.txt").arg(++files_));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        EXPECT_EQ(f.write(bytes), bytes.size());
        return path;
    }

    // The whole file through the loader, `piece` bytes a step; what passed the sink must be
    // the same text.
    static QByteArray LoadInPieces(const QString& path, qint64 piece, QString* error = nullptr)
    {
        viewer::TextFileLoader loader;
        QByteArray buffer;
        QByteArray passed;
        const auto sink = [&passed](QByteArrayView bytes, QString*) {
            passed += bytes;
            return true;
        };
        // The marker text stands in for a result, so a failed Open shows up in the caller's
        // comparison.
        if (!loader.Open(path, buffer, error, sink))
            return "(not opened)";
        // The bound turns a loader that makes no progress into a failed Done check instead of an
        // endless loop.
        for (int guard = 0; !loader.Done() && guard < 1000000; ++guard)
            loader.Step(buffer, piece);
        EXPECT_TRUE(loader.Done());
        EXPECT_TRUE(passed == buffer);
        return buffer;
    }

    QTemporaryDir dir_;
    int files_ = 0;
};

TEST_F(TextLoad, PiecesOfAScrambledCopyGiveThePlainText)
{
    // Keys of different lengths (O + L), and pieces that split the key's period anywhere.
    QByteArray plain = Report(3, 40);
    // Bytes above 0x7F show up any sign or character-set conversion on the way through the cipher.
    plain.insert(500, "\x80\xE9\xFF high bytes ");
    const std::vector<util::CipherDraw> draws{{1, 4, 4}, {17, 33, 7}, {30, 60, 30}, {5, 59, 29}};
    for (const util::CipherDraw& draw : draws) {
        util::SetCipherDrawForTesting([draw] { return draw; });
        const QByteArray scrambled = util::StringEncryptORDecrypt(plain, util::eEncrypt);
        // Without a real change by the cipher, the comparisons below would pass on plain text and
        // prove nothing.
        ASSERT_NE(scrambled, plain);
        const QString path = Write(scrambled);
        // The last size is far larger than the file, so a single step has to cope with being asked
        // for more than there is.
        for (const qint64 piece : {qint64(3), qint64(7), qint64(4096), qint64(5000), qint64(1) << 30})
            EXPECT_EQ(LoadInPieces(path, piece), plain) << "R" << draw.R << " O" << draw.O << " L" << draw.L << " piece " << piece;
    }
}

TEST_F(TextLoad, WhatUnscramblingLeavesAloneIsReadAsItIs)
{
    // The oracle is the one-pass road of the local copies: eDecrypt over the whole file.
    // A field that is no digit once unmasked: the first byte that makes one.
    const QByteArray scrambled = util::StringEncryptORDecrypt(Report(1, 5), util::eEncrypt);
    // No draw is fixed here, so candidates are tried at offset 9 until eDecrypt hands the bytes
    // back unchanged. If none does, the last one stays and the "left alone" check below fails.
    QByteArray damaged;
    for (char c : QByteArray("xyz!?#")) {
        damaged = scrambled;
        damaged[9] = c;
        if (util::StringEncryptORDecrypt(damaged, util::eDecrypt) == damaged)
            break;
    }
    QByteArray shortPrefix = util::StringEncryptORDecrypt(QByteArray(40, 'a'), util::eEncrypt);
    shortPrefix.truncate(20);  // marked, but shorter than any scrambled copy
    const std::vector<QByteArray> files{"", "one line\r\n", Report(2, 10), QByteArray(util::kCipherMarker) + "and 29 bytes",
                                        damaged, shortPrefix};
    for (const QByteArray& bytes : files) {
        // Checks the sample before the loader: one that eDecrypt did alter would not belong in
        // this list.
        const QByteArray expected = util::StringEncryptORDecrypt(bytes, util::eDecrypt);
        EXPECT_EQ(expected, bytes) << "left alone";
        const QString path = Write(bytes);
        EXPECT_EQ(LoadInPieces(path, 3), expected) << bytes.left(20).toHex().constData();
    }
    QString error;
    EXPECT_EQ(LoadInPieces(dir_.filePath(QStringLiteral("missing.txt")), 3, &error), "(not opened)");
    EXPECT_FALSE(error.isEmpty());
}

// The first step takes 100 bytes, then the file is cut to 250 under the open loader. The next
// steps can add only 100 and 50, so the buffer must shrink from its full size to 250 and the
// loader must report an error yet still become Done.
TEST_F(TextLoad, ACopyThatShrinksWhileReadEndsWhereItsBytesEnd)
{
    const QByteArray plain = Report(2, 30);
    const QString path = Write(plain);
    viewer::TextFileLoader loader;
    QByteArray buffer;
    ASSERT_TRUE(loader.Open(path, buffer, nullptr));
    EXPECT_EQ(buffer.size(), plain.size());
    EXPECT_EQ(loader.Step(buffer, 100), 100);
    ASSERT_TRUE(QFile::resize(path, 250));
    while (!loader.Done())
        loader.Step(buffer, 100);
    EXPECT_EQ(buffer, plain.left(250));
    EXPECT_FALSE(loader.Error().isEmpty());
}

// Two pieces of 100 are accepted and the third is refused, which leaves 200 bytes. The step size
// therefore counts plain text, not the scrambled file's longer content. The count staying at 3
// shows that the sink is not called again after refusing.
TEST_F(TextLoad, APieceTheSinkRefusesEndsTheTextBeforeIt)
{
    const QByteArray plain = Report(2, 30);
    const QString path = Write(util::StringEncryptORDecrypt(plain, util::eEncrypt));
    viewer::TextFileLoader loader;
    QByteArray buffer;
    int pieces = 0;
    ASSERT_TRUE(loader.Open(path, buffer, nullptr, [&pieces](QByteArrayView, QString* error) {
        if (++pieces < 3)
            return true;
        *error = QStringLiteral("disk full");
        return false;
    }));
    while (!loader.Done())
        loader.Step(buffer, 100);
    EXPECT_EQ(pieces, 3);
    EXPECT_TRUE(buffer == plain.left(200));
    EXPECT_EQ(loader.Error(), QStringLiteral("disk full"));
}

TEST_F(TextLoad, TheIndexBuiltAsPiecesComeInIsTheOnePassIndexOfWhatCameIn)
{
    // Lines of uneven length, so pieces split lines and CR LF pairs anywhere.
    QByteArray plain;
    // Lengths run from 0 to 36, so empty lines occur too, and every fifth line ends in a bare LF:
    // i = 0 gives just LF, i = 1 gives "b" with CR LF.
    for (int i = 0; i < 300; ++i)
        plain += QByteArray(i % 37, char('a' + i % 26)) + (i % 5 ? "\r\n" : "\n");
    plain += "no break at the end";
    const QString path = Write(util::StringEncryptORDecrypt(plain, util::eEncrypt));
    for (const bool toCopy : {false, true}) {
        // The sink's count starts at 1, so 0 means that no piece is refused.
        for (const int refusedPiece : {0, 3}) {
            for (const qint64 piece : {qint64(1), qint64(7), qint64(100), qint64(1) << 20}) {
                SCOPED_TRACE(QStringLiteral("copy %1, refused piece %2, piece %3")
                                 .arg(toCopy)
                                 .arg(refusedPiece)
                                 .arg(piece)
                                 .toStdString());
                const QString copy = toCopy ? dir_.filePath(QStringLiteral("plain%1.txt").arg(++files_)) : QString();
                QFile out(copy);
                if (toCopy) {
                    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
                }
                int pieces = 0;
                viewer::TextFileLoader loader;
                QByteArray buffer;
                ASSERT_TRUE(loader.Open(path, buffer, nullptr, [&](QByteArrayView bytes, QString* error) {
                    if (++pieces == refusedPiece) {
                        *error = QStringLiteral("disk full");
                        return false;
                    }
                    // Flushing puts the piece in the file at the path given to Open before the
                    // sink returns. A short write counts as a refusal.
                    return !toCopy || (out.write(bytes.data(), bytes.size()) == bytes.size() && out.flush());
                }, copy));
                viewer::LineIndex index;
                // Begin needs the size that Open has just given the buffer, and the index must be
                // attached before the first step or it would lack the opening bytes.
                index.Begin(buffer.size());
                loader.IndexInto(&index);
                while (!loader.Done()) {
                    loader.Step(buffer, piece);
                    // Holds after the refused step as well, so bytes the sink turned down are
                    // never indexed.
                    ASSERT_EQ(index.Scanned(), loader.Loaded());
                }
                index.Finish();
                // Only the pieces before the refused one count: with pieces of 7 and the third
                // refused, 2 * 7 = 14 bytes. At 1 << 20 the whole text fits in the first piece,
                // the refusal never happens, and the minimum gives the full size.
                const qint64 inBytes = refusedPiece ? std::min<qint64>(plain.size(), (refusedPiece - 1) * piece) : plain.size();
                const QByteArray in = plain.left(qsizetype(inBytes));
                ASSERT_TRUE(buffer == in);
                // The reference is built from the bytes that arrived, although the piecewise index
                // was begun with the full size.
                viewer::LineIndex whole;
                whole.Build(in);
                ASSERT_EQ(index.LineCount(), whole.LineCount());
                for (qint64 line = 0; line < whole.LineCount(); ++line)
                    EXPECT_EQ(index.LineStart(line), whole.LineStart(line));
                EXPECT_EQ(index.Widest(), whole.Widest());
            }
        }
    }
}

TEST(LineIndexInPieces, EqualsTheOnePassIndexWhereverThePiecesSplit)
{
    const std::vector<QByteArray> texts{"ab\r\n\fcd\r\nlast", "one\r\n", "\n\n", "", "x", "a\r\nbb\r\n\r\nccc\r\n",
                                        Report(2, 6)};
    for (const QByteArray& text : texts) {
        viewer::LineIndex whole;
        whole.Build(text);
        for (qint64 step : {1, 2, 3, 5, 64}) {
            viewer::LineIndex pieces;
            pieces.Begin(text.size());
            // The end test sits inside the loop so that an empty text still gets one Extend, to 0.
            // For the first text, 13 bytes long, a step of 5 gives the ends 5, 10 and 13.
            for (qint64 end = std::min<qint64>(step, text.size());; end = std::min<qint64>(end + step, text.size())) {
                pieces.Extend(text, end);
                EXPECT_EQ(pieces.Scanned(), end);
                if (end == text.size())
                    break;
            }
            // Scanning to the last byte does not finish the index; that takes the explicit call to
            // Finish.
            EXPECT_FALSE(pieces.Finished());
            pieces.Finish();
            const QByteArray what = text.left(20) + " step " + QByteArray::number(step);
            ASSERT_EQ(pieces.LineCount(), whole.LineCount()) << what.constData();
            for (qint64 line = 0; line < whole.LineCount(); ++line) {
                EXPECT_EQ(pieces.LineStart(line), whole.LineStart(line)) << what.constData();
                EXPECT_EQ(pieces.Line(text, line), whole.Line(text, line)) << what.constData();
            }
            EXPECT_EQ(pieces.Widest(), whole.Widest()) << what.constData();
        }
    }
}

// The first line fills offsets 0 to 6, the second starts at 7 with its CR at 18 and LF at 19, and
// "third" starts at 20. A line whose break has not been scanned yet is already counted and
// readable up to the scan position.
TEST(LineIndexInPieces, TheLastLineRunsToWhereTheScanStands)
{
    const QByteArray text = "first\r\nsecond line\r\nthird";
    viewer::LineIndex index;
    index.Begin(text.size());
    index.Extend(text, 13);  // "second" of "second line"
    EXPECT_EQ(index.LineCount(), 2);
    EXPECT_EQ(index.Line(text, 1), QByteArrayView("second"));
    EXPECT_EQ(index.Widest(), 7) << "the first line with its CR LF";
    EXPECT_EQ(index.LineOf(12), 1);
    index.Extend(text, 19);  // the CR of the second line's end, its LF still to come
    EXPECT_EQ(index.LineCount(), 2);
    // The trailing CR is left out of the line even before its LF arrives, and no third line is
    // counted until then.
    EXPECT_EQ(index.Line(text, 1), QByteArrayView("second line"));
    index.Extend(text, text.size());
    index.Finish();
    EXPECT_EQ(index.LineCount(), 3);
    EXPECT_EQ(index.Line(text, 2), QByteArrayView("third"));
}

}  // namespace
