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
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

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
    // A toolbar's clicked button, the argument of every toolbar click handler.
    TraceArgs& ToolbarButton() { return Typed("Button", "MSComctlLib.Button"); }
    // A variant: its value for null, numbers, dates, texts and truth values, else "<variant>".
    TraceArgs& Variant(const char* name, const QVariant& value);
    // An optional variant: "<Optional><Missing>" when not passed, else "<Optional>" and the value.
    TraceArgs& Optional(const char* name, const std::optional<QVariant>& value);
    // An optional argument with a declared default: "name=<Boolean = True>".
    TraceArgs& Default(const char* name, const char* typeAndDefault);
    // Always "<hidden>".
    TraceArgs& Secret(const char* name);
    // The arguments of a data grid's column set-up event, in their declared order.
    template <class Setup>
    TraceArgs& ColumnSetup(const Setup& setup)
    {
        return Value("ColumnNumber", setup.ColumnNumber)
            .Value("ColName", setup.ColName)
            .Typed("ControlType", "FieldControlType")
            .Value("ComboMaskList", setup.ComboMaskList)
            .Typed("Alignment", "FieldControlAlign")
            .Value("Password", setup.Password)
            .Value("DisplayOnly", setup.DisplayOnly)
            .Value("AdtlColWidth", setup.AdtlColWidth)
            .Value("maxlen", setup.maxlen)
            .Value("IsVisible", setup.IsVisible)
            .Value("IsDate", setup.IsDate)
            .Value("ZRVTagList", setup.ZRVTagList)
            .Typed("ExtraParams", "ZRVCollection");
    }

    QString Text() const;

    // True when an argument of this name carries a secret.
    static bool IsSecretName(QStringView name);
    // The shown form of a text value: whole up to 120 characters, else its first 40 and length.
    static QString Shown(const QString& value);

private:
    static bool IsSecretName(const char* name);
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

// What makes a frame's argument text, kept until something reads the text. A callable of a
// few references or values (what a frame's lambda holds) lives inside it, so keeping one
// allocates nothing; a larger one goes to the heap.
class ArgsRenderer {
public:
    ArgsRenderer() noexcept = default;
    template <class F>
        requires(!std::is_same_v<std::remove_cvref_t<F>, ArgsRenderer>
                 && std::is_invocable_r_v<QString, std::remove_cvref_t<F>&>)
    ArgsRenderer(F&& f)  // NOLINT(google-explicit-constructor): the frames pass their lambdas as they are
    {
        using Fn = std::remove_cvref_t<F>;
        if constexpr (Inline<Fn>) {
            ::new (static_cast<void*>(buffer_)) Fn(std::forward<F>(f));
            ops_ = &InlineOps<Fn>;
        } else {
            Fn* held = new Fn(std::forward<F>(f));
            std::memcpy(buffer_, &held, sizeof held);
            ops_ = &HeapOps<Fn>;
        }
    }
    ArgsRenderer(const ArgsRenderer& other) : ops_(other.ops_)
    {
        if (ops_)
            ops_->copy(buffer_, other.buffer_);
    }
    ArgsRenderer(ArgsRenderer&& other) noexcept : ops_(other.ops_) { TakeFrom(other); }
    ArgsRenderer& operator=(ArgsRenderer other) noexcept
    {
        Reset();
        ops_ = other.ops_;
        TakeFrom(other);
        return *this;
    }
    ~ArgsRenderer() { Reset(); }

    explicit operator bool() const noexcept { return ops_ != nullptr; }
    QString operator()() const { return ops_->call(const_cast<unsigned char*>(buffer_)); }

private:
    static constexpr std::size_t kInline = 48;
    struct Ops {
        QString (*call)(void* callable);
        void (*copy)(void* to, const void* from);
        // Null: the bytes move as they are and nothing is left to destroy.
        void (*move)(void* to, void* from) noexcept;
        void (*destroy)(void* callable) noexcept;
    };
    template <class Fn>
    static constexpr bool Inline = sizeof(Fn) <= kInline && alignof(Fn) <= alignof(std::max_align_t)
        && std::is_nothrow_move_constructible_v<Fn>;
    template <class Fn>
    static constexpr bool Plain = std::is_trivially_copyable_v<Fn>;

    template <class Fn>
    static constexpr Ops InlineOps = {
        [](void* c) -> QString { return (*static_cast<Fn*>(c))(); },
        [](void* to, const void* from) { ::new (to) Fn(*static_cast<const Fn*>(from)); },
        Plain<Fn> ? nullptr : +[](void* to, void* from) noexcept {
            ::new (to) Fn(std::move(*static_cast<Fn*>(from)));
            static_cast<Fn*>(from)->~Fn();
        },
        Plain<Fn> ? nullptr : +[](void* c) noexcept { static_cast<Fn*>(c)->~Fn(); },
    };
    template <class Fn>
    static Fn* Held(const void* buffer)
    {
        Fn* held;
        std::memcpy(&held, buffer, sizeof held);
        return held;
    }
    template <class Fn>
    static constexpr Ops HeapOps = {
        [](void* c) -> QString { return (*Held<Fn>(c))(); },
        [](void* to, const void* from) {
            Fn* held = new Fn(*Held<Fn>(from));
            std::memcpy(to, &held, sizeof held);
        },
        nullptr,
        [](void* c) noexcept { delete Held<Fn>(c); },
    };

    void TakeFrom(ArgsRenderer& other) noexcept
    {
        if (!ops_)
            return;
        if (ops_->move)
            ops_->move(buffer_, other.buffer_);
        else
            std::memcpy(buffer_, other.buffer_, kInline);
        other.ops_ = nullptr;
    }
    void Reset() noexcept
    {
        if (ops_ && ops_->destroy)
            ops_->destroy(buffer_);
        ops_ = nullptr;
    }

    alignas(std::max_align_t) unsigned char buffer_[kInline];
    const Ops* ops_ = nullptr;
};

// A source's or procedure's name as a frame keeps it: the text a procedure passes as it is (a
// literal's characters are never copied), made into a QString only when something reads it.
// A name given as characters (`const char*`, a Latin-1 view) is kept as a view of them: they
// must outlive the frame, as a literal does.
class TraceName {
public:
    // QStringLiteral and the names a source makes once: shared, never copied.
    TraceName(const QString& text) noexcept : text_(text) {}  // NOLINT(google-explicit-constructor)
    TraceName(QString&& text) noexcept : text_(std::move(text)) {}  // NOLINT(google-explicit-constructor)
    // A literal, read as UTF-8 as a QString made from it would be.
    TraceName(const char* utf8) noexcept : bytes_(utf8), size_(kUtf8) {}  // NOLINT(google-explicit-constructor)
    TraceName(QLatin1StringView latin1) noexcept  // NOLINT(google-explicit-constructor)
        : bytes_(latin1.data()), size_(latin1.size())
    {
        if (!bytes_)
            bytes_ = "";
    }
    // Anything else that makes a text (a concatenation, say): made now and kept.
    template <class T>
        requires(!std::is_convertible_v<T &&, const char*> && !std::is_same_v<std::remove_cvref_t<T>, QString>
                 && !std::is_same_v<std::remove_cvref_t<T>, QLatin1StringView>
                 && !std::is_same_v<std::remove_cvref_t<T>, TraceName> && std::is_convertible_v<T &&, QString>)
    TraceName(T&& text) : text_(std::forward<T>(text))  // NOLINT(google-explicit-constructor)
    {
    }

    QString Text() const
    {
        if (!bytes_)
            return text_;
        return size_ == kUtf8 ? QString::fromUtf8(bytes_) : QString::fromLatin1(bytes_, size_);
    }

private:
    static constexpr qsizetype kUtf8 = -1;  // bytes_ is a NUL-terminated UTF-8 text
    QString text_;
    const char* bytes_ = nullptr;  // null: the name is text_
    qsizetype size_ = 0;
};

// The frame keeps its procedure and what makes its argument text; the text itself is made
// only when something reads it: an error, a trace destination or the monitor.
class TraceFrame {
public:
    using ArgsRenderer = errortrap::ArgsRenderer;

    // The names as the procedures pass them: QStringLiteral (or a QString), a literal, a Latin-1
    // view; none is copied or converted unless something reads it.
    template <class File, class Procedure>
        requires(std::is_constructible_v<TraceName, File &&> && std::is_constructible_v<TraceName, Procedure &&>)
    TraceFrame(File&& file, Procedure&& procedure)
        : file_(std::forward<File>(file)), procedure_(std::forward<Procedure>(procedure))
    {
        Enter();
    }
    // The arguments' text maker, a lambda as the procedures write it or an ArgsRenderer; kept,
    // called only when the text is read.
    template <class File, class Procedure, class Args>
        requires(std::is_constructible_v<TraceName, File &&> && std::is_constructible_v<TraceName, Procedure &&>
                 && std::is_constructible_v<ArgsRenderer, Args &&> && !std::is_convertible_v<Args &&, QString>)
    TraceFrame(File&& file, Procedure&& procedure, Args&& args)
        : file_(std::forward<File>(file)), procedure_(std::forward<Procedure>(procedure)), args_(std::forward<Args>(args))
    {
        Enter();
    }
    // A text made beforehand; empty shows as "()".
    template <class File, class Procedure>
        requires(std::is_constructible_v<TraceName, File &&> && std::is_constructible_v<TraceName, Procedure &&>)
    TraceFrame(File&& file, Procedure&& procedure, QString argumentText)
        : file_(std::forward<File>(file)), procedure_(std::forward<Procedure>(procedure)),
          args_(FixedText{std::move(argumentText)})
    {
        Enter();
    }
    ~TraceFrame()
    {
        // The usual exit, no destination on: this frame's entry comes off the top.
        State& s = DavuZedi();
        if (slot_ == 0 && s.fsDisabled == -1)
            return;  // trapping off at entry and still off: nothing was marked, nothing to pop
        if (slot_ > 0 && s.fsDepth == slot_ && Quiet(s)) {
            StackEntry& entry = s.fsCallStack[static_cast<size_t>(slot_)];
            if (entry.Used && entry.Frame == this) {
                entry.Depth = 0;
                entry.Used = false;
                entry.Frame = nullptr;
                s.fsDepth -= 1;
                return;
            }
        }
        Leave();
    }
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
    const std::optional<rt::RuntimeError>& PendingError() const;
    void ClearError()
    {
        if (extras_)
            extras_->pending.reset();
    }

    int32_t Line() const { return line_; }
    bool Armed() const { return armed_; }
    // The names as texts, made when read.
    QString File() const { return file_.Text(); }
    QString Procedure() const { return procedure_.Text(); }
    QString Arguments() const;

private:
    enum class Outcome { Retry, Next, Leave };
    Outcome Handle(const rt::RuntimeError& error);
    // Trapping on and nothing to write or wait for: entry and exit only mark the stack.
    static bool Quiet(const State& s)
    {
        return s.fsDisabled == 0 && s.fsStarted && !s.fsPause && !AnyDestination(s);
    }
    void Enter()
    {
        State& s = DavuZedi();
        armed_ = s.fsDisabled != -1;
        if (!armed_)
            return;
        const int32_t depth = s.fsDepth + 1;
        if (Quiet(s) && depth >= 1 && depth < kStackSize) {
            // The entry's own texts, if any are left, are not read while it names a frame.
            StackEntry& entry = s.fsCallStack[static_cast<size_t>(depth)];
            entry.Depth = depth;
            entry.Used = true;
            entry.Frame = this;
            s.fsDepth = depth;
            slot_ = depth;
            return;
        }
        slot_ = PushFrame(*this);
    }
    // Every other exit: a line to write, a pause, an unbalanced stack, trapping switched off.
    void Leave();
    const ErrorFilter* FindFilter(int32_t number) const;

    struct FixedText {
        QString text;
        QString operator()() const { return text.isEmpty() ? QStringLiteral("()") : text; }
    };
    struct FilterRow {
        int32_t number;
        ErrorFilter what;
    };
    // What only some procedures need: filters (the session's members set a dozen) and the
    // error a filter left pending.
    struct Extras {
        std::vector<FilterRow> filters;
        std::optional<rt::RuntimeError> pending;
    };

    TraceName file_;
    TraceName procedure_;
    ArgsRenderer args_;
    bool secret_ = false;
    bool armed_ = false;
    int32_t line_ = 0;
    int32_t slot_ = 0;  // the stack entry this frame filled, 0 when none
    std::unique_ptr<Extras> extras_;
};

}  // namespace errortrap
