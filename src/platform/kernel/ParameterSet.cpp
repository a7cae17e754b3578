/*
 * Splits a command line into entries kept in order of appearance and answers lookups with a linear
 * scan. Parse hands over to ParseLine, which replaces whatever an earlier call stored.
 */
#include "platform/kernel/ParameterSet.h"

#include <QRegularExpression>

namespace kernel {

void ParameterSet::Parse(const QStringList& arguments)
{
    // Joining loses the borders between arguments, so one that held a blank or a comma is split
    // again.
    ParseLine(arguments.join(QLatin1Char(' ')));
}

void ParameterSet::ParseLine(const QString& wholeLine)
{
    wholeLine_ = wholeLine;
    entries_.clear();
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    const QStringList tokens = wholeLine.split(separators, Qt::SkipEmptyParts);
    for (const QString& token : tokens) {
        // Only the first = splits: a=b=c gives the name a and the value b=c.
        const qsizetype eq = token.indexOf(QLatin1Char('='));
        Entry entry;
        entry.name = eq < 0 ? token : token.left(eq);
        entry.value = eq < 0 ? QString() : token.mid(eq + 1);
        // A token such as =x has no name and is dropped; after A=1, a later a=2 is skipped.
        if (entry.name.isEmpty() || Find(entry.name))
            continue;
        entries_.push_back(std::move(entry));
    }
}

const ParameterSet::Entry* ParameterSet::Find(const QString& name) const
{
    for (const Entry& e : entries_)
        if (e.name.compare(name, Qt::CaseInsensitive) == 0)
            return &e;
    return nullptr;
}

bool ParameterSet::ValuePresent(const QString& name) const { return Find(name) != nullptr; }

QString ParameterSet::Value(const QString& name) const
{
    const Entry* e = Find(name);
    return e ? e->value : QString();
}

}  // namespace kernel
