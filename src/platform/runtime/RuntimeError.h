#pragma once
// The error the program's procedures raise and catch: a number with a source,
// a description, help file and context, and the step the raiser was at.

#include <QString>
#include <cstdint>
#include <exception>
#include <string>

namespace rt {

// Base of the numbers that the program's own classes raise (class error n is kClassErrorBase + n).
inline constexpr int32_t kClassErrorBase = static_cast<int32_t>(0x80040000u);

inline constexpr int32_t ClassError(int32_t n) { return kClassErrorBase + n; }

class RuntimeError : public std::exception {
public:
    explicit RuntimeError(int32_t number, QString source = {}, QString description = {},
                          QString helpFile = {}, int32_t helpContext = 0);

    int32_t Number() const { return number_; }
    const QString& Source() const { return source_; }
    const QString& Description() const { return description_; }
    const QString& HelpFile() const { return helpFile_; }
    int32_t HelpContext() const { return helpContext_; }
    int Step() const { return step_; }

    RuntimeError& WithSource(QString source) { source_ = std::move(source); return *this; }
    RuntimeError& WithStep(int step) { step_ = step; return *this; }

    const char* what() const noexcept override;

private:
    int32_t number_;
    QString source_;
    QString description_;
    QString helpFile_;
    int32_t helpContext_;
    int step_ = 0;
    mutable std::string what_;
};

// The standard text of a runtime error number; "Application-defined or object-defined error"
// for numbers the runtime does not know.
QString ErrorText(int32_t number);

// Raise a runtime error with its standard text.
[[noreturn]] void Raise(int32_t number, const QString& source = {});

// Runs a step whose runtime error is of no use to its caller: the error is dropped.
template <class Step>
void Quietly(Step&& step)
{
    try {
        step();
    } catch (const RuntimeError&) {
    }
}

}  // namespace rt
