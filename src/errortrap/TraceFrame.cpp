/*
 * Renders the arguments of a traced call as text and decides how a procedure goes on after an
 * error. TraceArgs joins "name=value" pairs, shortening long texts and hiding values whose names
 * hold a secret mark. TraceFrame asks for that text only when it is needed and is tied to an entry
 * of the shared call stack, which it must settle before it goes away. Handle tries the frame's own
 * filters first and otherwise lets fsERROR choose the action.
 */
#include "errortrap/TraceFrame.h"

#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Events.h"

#include <cstring>
#include <string_view>

namespace errortrap {

namespace {
constexpr qsizetype kLongText = 120;
constexpr qsizetype kLongTextShown = 40;

// The marks must be in lower case, because names are folded before the comparison. They match
// anywhere in a name, so "UserPwdOld" is hidden by "pwd".
constexpr std::string_view kSecretMarks[] = {"password", "passwd", "pwd", "keystring", "sentinel", "sessid", "sessionid"};

// Whether a name, in any case, holds one of the marks; `at(i)` is the i-th character, and only
// ASCII letters are folded, which is exact for names of ASCII and Latin-1 characters.
template <class At>
bool HoldsSecretMark(qsizetype size, At at)
{
    for (std::string_view mark : kSecretMarks) {
        const auto length = static_cast<qsizetype>(mark.size());
        // A name shorter than the mark gets no pass at all. For "UserPwd" and "pwd" the start runs
        // from 0 to 4 and matches at 4.
        for (qsizetype from = 0; from + length <= size; ++from) {
            qsizetype i = 0;
            for (; i < length; ++i) {
                char16_t c = at(from + i);
                if (c >= u'A' && c <= u'Z')
                    c = char16_t(c + (u'a' - u'A'));
                if (c != char16_t(mark[size_t(i)]))
                    break;
            }
            if (i == length)
                return true;
        }
    }
    return false;
}

}  // namespace

bool TraceArgs::IsSecretName(QStringView name)
{
    // A name within Latin-1 is compared in place without a copy; a single character beyond it
    // sends the whole name through full lower-casing.
    for (QChar c : name) {
        if (c.unicode() > 0xFF) {
            // Characters beyond Latin-1 may lower-case into ASCII letters (the Kelvin sign).
            const QString lower = name.toString().toLower();
            for (std::string_view mark : kSecretMarks)
                if (lower.contains(QLatin1String(mark.data(), qsizetype(mark.size()))))
                    return true;
            return false;
        }
    }
    return HoldsSecretMark(name.size(), [&](qsizetype i) { return name[i].unicode(); });
}

bool TraceArgs::IsSecretName(const char* name)
{
    const auto size = static_cast<qsizetype>(std::strlen(name));
    // The cast to unsigned char keeps bytes above 0x7F from being widened as negative numbers
    // where char is signed.
    return HoldsSecretMark(size, [&](qsizetype i) { return char16_t(static_cast<unsigned char>(name[i])); });
}

// A text of 120 characters is shown whole; one of 121 becomes its first 40 characters and "...<121
// chars>".
QString TraceArgs::Shown(const QString& value)
{
    if (value.size() <= kLongText)
        return value;
    return value.left(kLongTextShown) + QStringLiteral("...<") + QString::number(value.size()) + QStringLiteral(" chars>");
}

// The name alone decides about hiding, whatever the value's type. Array and Secret do not pass
// through here and so write the separator and set any_ themselves.
void TraceArgs::Add(const char* name, const QString& rendered)
{
    if (any_)
        text_ += QLatin1String(", ");
    any_ = true;
    text_ += QLatin1String(name);
    text_ += QLatin1Char('=');
    text_ += IsSecretName(name) ? QStringLiteral("<hidden>") : rendered;
}

TraceArgs& TraceArgs::Value(const char* name, const QString& value)
{
    Add(name, Shown(value));
    return *this;
}

TraceArgs& TraceArgs::Value(const char* name, const QByteArray& value)
{
    Add(name, Shown(rt::FromCp1252(value)));
    return *this;
}

TraceArgs& TraceArgs::Value(const char* name, bool value)
{
    Add(name, value ? QStringLiteral("True") : QStringLiteral("False"));
    return *this;
}

TraceArgs& TraceArgs::Value(const char* name, long long value)
{
    Add(name, QString::number(value));
    return *this;
}

TraceArgs& TraceArgs::Value(const char* name, double value)
{
    // Fifteen significant digits hide the binary rounding noise: 0.1 + 0.2 shows as 0.3.
    Add(name, QString::number(value, 'g', 15));
    return *this;
}

TraceArgs& TraceArgs::Value(const char* name, const QDateTime& value)
{
    Add(name, value.toString(QStringLiteral("M/d/yyyy h:mm:ss AP")));
    return *this;
}

TraceArgs& TraceArgs::Array(const char* name)
{
    if (any_)
        text_ += QLatin1String(", ");
    any_ = true;
    text_ += QLatin1String(name);
    text_ += QLatin1String("()=<Array>");
    return *this;
}

TraceArgs& TraceArgs::Typed(const char* name, const char* typeName)
{
    Add(name, QLatin1Char('<') + QLatin1String(typeName) + QLatin1Char('>'));
    return *this;
}

namespace {

// Null, numbers, dates, texts and truth values are shown; empty, objects and arrays are not.
std::optional<QString> VariantText(const QVariant& value)
{
    if (!value.isValid())
        return std::nullopt;
    switch (value.metaType().id()) {
    // Null has a text, the empty one, while an invalid value has none. Variant therefore writes
    // "x=" for null and "x=<variant>" for an empty value.
    case QMetaType::Nullptr: return QString();
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt: return value.toString();
    case QMetaType::Float:
    case QMetaType::Double: return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::QString: return TraceArgs::Shown(value.toString());
    case QMetaType::QByteArray: return TraceArgs::Shown(rt::FromCp1252(value.toByteArray()));
    case QMetaType::QDateTime: return value.toDateTime().toString(QStringLiteral("M/d/yyyy h:mm:ss AP"));
    // Types not listed, unsigned 64-bit numbers among them, also get the caller's placeholder.
    default: return std::nullopt;
    }
}

}  // namespace

TraceArgs& TraceArgs::Variant(const char* name, const QVariant& value)
{
    Add(name, VariantText(value).value_or(QStringLiteral("<variant>")));
    return *this;
}

// The outer optional tells whether the argument was passed at all; a passed argument whose value
// cannot be shown reads "<Optional><Variant>".
TraceArgs& TraceArgs::Optional(const char* name, const std::optional<QVariant>& value)
{
    if (!value)
        Add(name, QStringLiteral("<Optional><Missing>"));
    else
        Add(name, QStringLiteral("<Optional>") + VariantText(*value).value_or(QStringLiteral("<Variant>")));
    return *this;
}

TraceArgs& TraceArgs::Default(const char* name, const char* typeAndDefault)
{
    Add(name, QLatin1Char('<') + QLatin1String(typeAndDefault) + QLatin1Char('>'));
    return *this;
}

// Hides the value whatever the name is, and never receives it, for arguments whose names hold no
// mark.
TraceArgs& TraceArgs::Secret(const char* name)
{
    if (any_)
        text_ += QLatin1String(", ");
    any_ = true;
    text_ += QLatin1String(name);
    text_ += QLatin1String("=<hidden>");
    return *this;
}

QString TraceArgs::Text() const { return QLatin1Char('(') + text_ + QLatin1Char(')'); }

void TraceFrame::Leave()
{
    State& s = DavuZedi();
    if (s.fsDisabled != -1)
        PopFrame(*this);
    // An entry the exit left on the stack (an unbalanced exit, or trapping switched off
    // since) keeps this frame's texts, never the frame itself.
    if (slot_ > 0) {
        StackEntry& entry = s.fsCallStack[static_cast<size_t>(slot_)];
        // The slot may since hold another frame's entry, which must be left alone.
        if (entry.Frame == this)
            entry.Settle();
    }
}

TraceFrame& TraceFrame::SecretMember()
{
    // The entry may have been traced before this call could mark it; hide what it recorded.
    secret_ = true;
    State& s = DavuZedi();
    // The depth is used as an index, so it is checked against both ends of the stack first.
    if (armed_ && s.fsDepth >= 1 && s.fsDepth < kStackSize) {
        StackEntry& top = s.fsCallStack[static_cast<size_t>(s.fsDepth)];
        if (top.Frame == this || (top.FileName() == File() && top.ProcedureName() == Procedure())) {
            // The hidden text is written after settling so that it is the one that stays.
            // Arguments() already returns it, because secret_ was set first.
            top.Settle();
            top.Arguments = Arguments();
        }
    }
    return *this;
}

TraceFrame& TraceFrame::Filter(int32_t number, ErrorFilter what)
{
    if (!extras_) {
        extras_ = std::make_unique<Extras>();
        extras_->filters.reserve(12);
    }
    // Each number has one row, so a later call for the same number replaces the earlier choice.
    for (FilterRow& row : extras_->filters) {
        if (row.number == number) {
            row.what = what;
            return *this;
        }
    }
    extras_->filters.push_back({number, what});
    return *this;
}

// The pointer leads into the filter list, so a later Filter call that adds a row can invalidate
// it.
const ErrorFilter* TraceFrame::FindFilter(int32_t number) const
{
    if (extras_)
        for (const FilterRow& row : extras_->filters)
            if (row.number == number)
                return &row.what;
    return nullptr;
}

const std::optional<rt::RuntimeError>& TraceFrame::PendingError() const
{
    // A shared empty value lets a frame without extras return a reference without allocating them.
    static const std::optional<rt::RuntimeError> none;
    return extras_ ? extras_->pending : none;
}

QString TraceFrame::Arguments() const
{
    // Checked first, so the function that renders the arguments is not even run for a secret
    // member.
    if (secret_)
        return QStringLiteral("(<hidden>)");
    return args_ ? args_() : QStringLiteral("()");
}

TraceFrame::Outcome TraceFrame::Handle(const rt::RuntimeError& error)
{
    // An unarmed frame does not handle anything: the error goes on to the next handler outside.
    if (!armed_)
        throw error;
    if (const ErrorFilter* filter = FindFilter(error.Number())) {
        switch (*filter) {
        // A filter is only found in the extras.
        case ErrorFilter::ClearAndGoOn: extras_->pending.reset(); return Outcome::Next;
        case ErrorFilter::ClearAndLeave: extras_->pending.reset(); return Outcome::Leave;
        // The error is kept for PendingError to return, while both clearing filters drop any error
        // kept earlier.
        case ErrorFilter::GoOnUncleared: extras_->pending = error; return Outcome::Next;
        }
    }
    // Arguments whose text cannot be made are passed without it: the error at hand is the
    // one to handle.
    QString arguments;
    IgnoringErrors([&] { arguments = Arguments(); });
    const QString crlf = QStringLiteral("\r\n");
    const int16_t action = fsERROR(File() + crlf, Procedure() + crlf + arguments, error, line_);
    ClearError();
    switch (action) {
    case ACTION_RETRY: return Outcome::Retry;
    case ACTION_NEXT: return Outcome::Next;
    // This case has no return of its own and relies on EndNow not coming back; otherwise control
    // would run on into the retry below.
    case ACTION_END: EndNow(1);
    case ACTION_BREAK: return Outcome::Retry;  // no debugger to break into: retry
    default: return Outcome::Leave;
    }
}

}  // namespace errortrap
