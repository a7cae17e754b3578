#pragma once
// The command line as named values. The whole line (arguments joined by one blank)
// is kept for readers that search it; tokens split at "," and white space give
// name=value pairs whose names ignore case; the first of a name wins.
// Values can be secret (the session id): nothing here logs them.

#include <QString>
#include <QStringList>
#include <vector>

namespace kernel {

class ParameterSet {
public:
    ParameterSet() = default;

    // Parses the program's arguments (without the program name).
    void Parse(const QStringList& arguments);
    // Parses a command line that is already one text.
    void ParseLine(const QString& wholeLine);

    bool ValuePresent(const QString& name) const;
    // The value of the first token of that name; empty when absent or empty.
    QString Value(const QString& name) const;

    const QString& WholeLine() const { return wholeLine_; }
    int Count() const { return static_cast<int>(entries_.size()); }

private:
    struct Entry {
        QString name;
        QString value;
    };
    const Entry* Find(const QString& name) const;

    QString wholeLine_;
    std::vector<Entry> entries_;
};

}  // namespace kernel
