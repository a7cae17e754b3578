#pragma once
// The frame every traced procedure runs in: the entry trace when it starts, the exit
// trace on every road out, and one way to hand an error to the central handler and
// act on its answer, step by explicit step.
//
//     void frmStatus::Form_QueryUnload(int& Cancel, int UnloadMode)
//     {
//         errortrap::TraceFrame frame("frmStatus", "Sub Form_QueryUnload", [&] {
//             return errortrap::TraceArgs().Value("Cancel", Cancel).Value("UnloadMode", UnloadMode).Text();
//         });
//         if (!frame.Do(100, [&] { ... })) return;
//         frame.Do(110, [&] { ... });
//     }

#include "errortrap/DavuZedi.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <functional>
#include <map>
#include <optional>

namespace errortrap {

// Builds the argument text "(name=value, ...)". Secrets never appear: arguments whose
// name marks a password, key string, sentinel or session id show "<hidden>", and long
// texts show their start and length.
class TraceArgs {
public:
    TraceArgs& Value(const char* name, const QString& value);
    TraceArgs& Value(const char* name, const QByteArray& value);
    TraceArgs& Value(const char* name, const char* value) { return Value(name, QString::fromLatin1(value)); }
    TraceArgs& Value(const char* name, bool value);
    TraceArgs& Value(const char* name, int value) { return Value(name, static_cast<long long>(value)); }
    TraceArgs& Value(const char* name, long value) { return Value(name, static_cast<long long>(value)); }
    TraceArgs& Value(const char* name, long long value);
    TraceArgs& Value(const char* name, double value);
    TraceArgs& Value(const char* name, const QDateTime& value);
    // "name()=<Array>"
    TraceArgs& Array(const char* name);
    // Objects, windows, controls, enumerations and records: "name=<Type>".
    TraceArgs& Typed(const char* name, const char* typeName);
    // A variant: its value for null, numbers, dates, texts and truth values, else "<variant>".
    TraceArgs& Variant(const char* name, const QVariant& value);
    // An optional variant: "<Optional><Missing>" when not passed, else "<Optional>" and the value.
    TraceArgs& Optional(const char* name, const std::optional<QVariant>& value);
    // An optional argument with a declared default: "name=<Boolean = True>".
    TraceArgs& Default(const char* name, const char* typeAndDefault);
    // Always "<hidden>".
    TraceArgs& Secret(const char* name);

    QString Text() const;

    // True when an argument of this name carries a secret.
    static bool IsSecretName(QStringView name);
    // The shown form of a text value: whole up to 120 characters, else its first 40 and length.
    static QString Shown(const QString& value);

private:
    void Add(const char* name, const QString& rendered);
    QString text_;
    bool any_ = false;
};

// What a procedure does with an error of a given number before the central handler sees it.
enum class ErrorFilter {
    ClearAndGoOn,    // clear it and go on with the next step
    ClearAndLeave,   // clear it and leave the procedure through its exit
    GoOnUncleared,   // go on with the next step; the error stays pending
};

class TraceFrame {
public:
    using ArgsRenderer = std::function<QString()>;

    TraceFrame(QString file, QString procedure, ArgsRenderer args = {});
    TraceFrame(QString file, QString procedure, QString argumentText);
    ~TraceFrame();
    TraceFrame(const TraceFrame&) = delete;
    TraceFrame& operator=(const TraceFrame&) = delete;

    // Marks the traced procedure as one whose arguments are all secret.
    TraceFrame& SecretMember();
    TraceFrame& Filter(int32_t number, ErrorFilter what);

    // Runs one step. On an error: the filters, else the central handler, whose answer
    // retries the step, goes on, ends the program or leaves. True when the procedure
    // goes on with its next step, false when it must leave. While trapping was off at
    // entry, errors reach the caller.
    template <class Body>
    bool Do(int32_t line, Body&& body)
    {
        for (;;) {
            line_ = line;
            try {
                body();
                return true;
            } catch (const rt::RuntimeError& e) {
                switch (Handle(e)) {
                case Outcome::Retry: continue;
                case Outcome::Next: return true;
                case Outcome::Leave: return false;
                }
            }
        }
    }

    // The error a filter left pending (GoOnUncleared), if any.
    const std::optional<rt::RuntimeError>& PendingError() const { return pending_; }
    void ClearError() { pending_.reset(); }

    int32_t Line() const { return line_; }
    bool Armed() const { return armed_; }
    QString Arguments() const;

private:
    enum class Outcome { Retry, Next, Leave };
    Outcome Handle(const rt::RuntimeError& error);

    QString file_;
    QString procedure_;
    ArgsRenderer args_;
    QString fixedArgs_;
    bool secret_ = false;
    bool armed_ = false;
    int32_t line_ = 0;
    std::map<int32_t, ErrorFilter> filters_;
    std::optional<rt::RuntimeError> pending_;
};

}  // namespace errortrap
