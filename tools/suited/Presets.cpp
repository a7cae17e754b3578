/*
 * Answers the four-part preset transfer of a link by editing a copy of the incoming record and
 * setting its status field, 0 for success and 1 for refusal. Answer checks size and district,
 * reads the function number and hands the part to Load or Save. Those two share the link's state:
 * starting or continuing one drops the other, and load_ or save_ lives from a valid first part
 * until the last part or a refusal.
 */
#include "suited/Presets.h"

#include "platform/kernel/NumberConverter.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Strings.h"

namespace suited {

using namespace preset;

namespace {

int ReadNumber(const QByteArray& record, int offset)
{
    return kernel::TextToNumber(record.mid(offset, 2), 0);
}

void WriteNumber(QByteArray& record, int offset, int value)
{
    record.replace(offset, 2, kernel::NumberToText(value, 4, 0));
}

QByteArray WithStatus(QByteArray answer, int status)
{
    WriteNumber(answer, kStatus, status);
    return answer;
}

bool PartRange(int first, int last)
{
    // The parts start 34 records apart, so 35 to 68 passes and 35 to 69 does not.
    return (first == 1 || first == 35 || first == 69 || first == 103) && last == first + 33;
}

}  // namespace

void PresetExchange::Reset()
{
    load_.reset();
    save_.reset();
    saveNext_ = 0;
}

QByteArray PresetExchange::Answer(Store& store, const QByteArray& district, const QByteArray& record,
                                  const std::function<PresetChoice()>& takeChoice)
{
    // Cut or padded to full length, so that even a damaged record gets an answer of 2792 bytes.
    QByteArray answer = record.left(kRecordSize).leftJustified(kRecordSize, ' ');
    if (record.size() != kRecordSize || record.mid(kDistrict, 2) != district) {
        Reset();
        return WithStatus(answer, 1);
    }
    const int function = ReadNumber(record, kFunction);
    const int first = ReadNumber(record, kFirstRecord);
    const int last = ReadNumber(record, kLastRecord);
    if (function == 1 || function == 5)
        return Load(store, district, answer, function, first, last, takeChoice);
    if (function == 3 || function == 6)
        return Save(store, district, answer, function, first, last);
    Reset();
    return WithStatus(answer, 1);
}

QByteArray PresetExchange::Load(Store& store, const QByteArray& district, QByteArray answer, int function, int first,
                                int last, const std::function<PresetChoice()>& takeChoice)
{
    save_.reset();
    if (function == 1) {
        load_.reset();
        if (first != 1 || last != 34)
            return WithStatus(answer, 1);
        const PresetChoice choice = takeChoice ? takeChoice() : PresetChoice{};
        if (choice.kind == PresetChoice::Kind::Cancel)
            return WithStatus(answer, 1);
        // A picked name that FindPreset does not find ends in status 1; the last saved preset is
        // not tried instead.
        load_ = choice.kind == PresetChoice::Kind::Pick ? store.FindPreset(district, choice.name)
                                                        : store.LastPreset(district);
        if (!load_)
            return WithStatus(answer, 1);
        answer.replace(kName, 16, load_->name.left(16).leftJustified(16, ' '));
        answer.replace(kDescription, 30, load_->description.left(30).leftJustified(30, ' '));
    } else if (!load_ || !PartRange(first, last) || first == 1) {
        load_.reset();
        return WithStatus(answer, 1);
    }
    // Record 35 starts at byte 34 * 60 = 2040 of the preset, and 34 records fill kDataSize
    // exactly.
    answer.replace(kData, kDataSize, load_->records.mid((first - 1) * 60, kDataSize));
    if (first == 103)
        load_.reset();
    return WithStatus(answer, 0);
}

QByteArray PresetExchange::Save(Store& store, const QByteArray& district, QByteArray answer, int function, int first,
                                int last)
{
    load_.reset();
    const QByteArray data = answer.mid(kData, kDataSize);
    if (function == 3) {
        save_.reset();
        const QByteArray name = answer.mid(kName, 16);
        if (rt::RTrim(name).isEmpty() || first != 1 || last != 34)
            return WithStatus(answer, 1);
        save_ = Preset{district, name, answer.mid(kDescription, 30), data};
        saveNext_ = 35;
        return WithStatus(answer, 0);
    }
    // The comparison with saveNext_ also rejects a repeated part: after 35 the save waits for 69.
    if (!save_ || !PartRange(first, last) || first != saveNext_) {
        save_.reset();
        return WithStatus(answer, 1);
    }
    save_->records += data;
    saveNext_ += 34;
    if (first != 103)
        return WithStatus(answer, 0);
    // Copied out first, so the save is forgotten whether or not the store accepts it.
    const Preset complete = *save_;
    save_.reset();
    try {
        store.SavePreset(complete);
    } catch (const StoreError&) {
        return WithStatus(answer, 1);
    }
    return WithStatus(answer, 0);
}

}  // namespace suited
