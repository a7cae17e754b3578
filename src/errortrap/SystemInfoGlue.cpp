#include "errortrap/DavuZedi.h"
#include "errortrap/frmDAVUZEDI.h"

namespace errortrap {

void pfSystemInfo(QString& text)
{
    text.clear();
    pfSetSystemInfoText(text);
}

}  // namespace errortrap
