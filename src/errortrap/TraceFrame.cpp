#include "errortrap/TraceFrame.h"

#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Events.h"

namespace errortrap {

namespace {
constexpr qsizetype kLongText = 120;
constexpr qsizetype kLongTextShown = 40;
}  // namespace

bool TraceArgs::IsSecretName(QStringView name)
{
    static const char* const marks[] = {"password", "passwd", "pwd", "keystring", "sentinel", "sessid", "sessionid"};
    const QString lower = name.toString().toLower();
    for (const char* mark : marks)
        if (lower.contains(QLatin1String(mark)))
            return true;
    return false;
}

QString TraceArgs::Shown(const QString& value)
{
    if (value.size() <= kLongText)
        return value;
    return value.left(kLongTextShown) + QStringLiteral("...<") + QString::number(value.size()) + QStringLiteral(" chars>");
}

void TraceArgs::Add(const char* name, const QString& rendered)
{
    if (any_)
        text_ += QLatin1String(", ");
    any_ = true;
    text_ += QLatin1String(name);
    text_ += QLatin1Char('=');
    text_ += IsSecretName(QString::fromLatin1(name)) ? QStringLiteral("<hidden>") : rendered;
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
    default: return std::nullopt;
    }
}

}  // namespace

TraceArgs& TraceArgs::Variant(const char* name, const QVariant& value)
{
    Add(name, VariantText(value).value_or(QStringLiteral("<variant>")));
    return *this;
}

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

TraceFrame::TraceFrame(QString file, QString procedure, ArgsRenderer args)
    : file_(std::move(file)), procedure_(std::move(procedure)), args_(std::move(args))
{
    armed_ = DavuZedi().fsDisabled != -1;
    if (armed_)
        fsPUSH(file_, procedure_, Arguments());
}

TraceFrame::TraceFrame(QString file, QString procedure, QString argumentText)
    : file_(std::move(file)), procedure_(std::move(procedure)), fixedArgs_(std::move(argumentText))
{
    armed_ = DavuZedi().fsDisabled != -1;
    if (armed_)
        fsPUSH(file_, procedure_, Arguments());
}

TraceFrame::~TraceFrame()
{
    if (DavuZedi().fsDisabled != -1)
        fsPOP(file_, procedure_, QString());
}

TraceFrame& TraceFrame::SecretMember()
{
    // The entry was traced before this call could mark it; hide what it recorded.
    secret_ = true;
    State& s = DavuZedi();
    if (armed_ && s.fsDepth >= 1 && s.fsDepth < kStackSize) {
        StackEntry& top = s.fsCallStack[static_cast<size_t>(s.fsDepth)];
        if (top.File == file_ && top.Procedure == procedure_)
            top.Arguments = Arguments();
    }
    return *this;
}

TraceFrame& TraceFrame::Filter(int32_t number, ErrorFilter what)
{
    filters_[number] = what;
    return *this;
}

QString TraceFrame::Arguments() const
{
    if (secret_)
        return QStringLiteral("(<hidden>)");
    if (args_)
        return args_();
    return fixedArgs_.isEmpty() ? QStringLiteral("()") : fixedArgs_;
}

TraceFrame::Outcome TraceFrame::Handle(const rt::RuntimeError& error)
{
    if (!armed_)
        throw error;
    auto filter = filters_.find(error.Number());
    if (filter != filters_.end()) {
        switch (filter->second) {
        case ErrorFilter::ClearAndGoOn: pending_.reset(); return Outcome::Next;
        case ErrorFilter::ClearAndLeave: pending_.reset(); return Outcome::Leave;
        case ErrorFilter::GoOnUncleared: pending_ = error; return Outcome::Next;
        }
    }
    const QString crlf = QStringLiteral("\r\n");
    const int16_t action = fsERROR(file_ + crlf, procedure_ + crlf + Arguments(), error, line_);
    pending_.reset();
    switch (action) {
    case ACTION_RETRY: return Outcome::Retry;
    case ACTION_NEXT: return Outcome::Next;
    case ACTION_END: EndNow(1);
    case ACTION_BREAK: return Outcome::Retry;  // no debugger to break into: retry
    default: return Outcome::Leave;
    }
}

}  // namespace errortrap
