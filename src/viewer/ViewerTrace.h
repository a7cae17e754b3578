#pragma once
// What the viewer's procedures share of their tracing: the source they trace under, and the
// step whose error the procedure passes over to go on with its next one.

#include "errortrap/TraceFrame.h"
#include "platform/runtime/RuntimeError.h"

#include <QString>

namespace viewer {

// The viewer window's procedures, wherever their code lives.
inline const QString& ViewSource()
{
    static const QString source = QStringLiteral("TolqafrmView");
    return source;
}

// Runs a step whose failure is ignored: the procedure goes on with its next step.
template <class Step>
void Skip(Step&& step)
{
    try {
        step();
    } catch (const rt::RuntimeError&) {
    }
}

}  // namespace viewer
