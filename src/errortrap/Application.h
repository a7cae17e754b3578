#pragma once
// The application object. No error crosses Qt's event loop: one that escapes an
// event handler gets what an unhandled error always got, a message with its number
// and description, and the program ends with a non-zero status.

#include <QApplication>

namespace errortrap {

class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// The same for code that runs outside an event: a routine run through it never lets
// an error escape.
template <class Body>
void RunGuarded(Body&& body);

}  // namespace errortrap

#include "errortrap/DavuZedi.h"

namespace errortrap {

template <class Body>
void RunGuarded(Body&& body)
{
    try {
        body();
    } catch (const rt::RuntimeError& e) {
        EndAfterError(e);
    } catch (const std::bad_alloc&) {
        EndAfterError(rt::RuntimeError(7));
    }
}

}  // namespace errortrap
