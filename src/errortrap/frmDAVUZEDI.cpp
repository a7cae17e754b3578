#include "errortrap/frmDAVUZEDI.h"

#include "errortrap/DavuZedi.h"

namespace errortrap {

int16_t ShowErrorDialogWindow() { return 0; }

void pfSetSystemInfoText(const QString&) {}

}  // namespace errortrap
