#pragma once
// Scrambling a local copy that has just been written from received host text.

#include "util/Cipher.h"

#include <QString>

namespace hostlink {

// Scrambles the file at the path as freshly received host text: read whole as bytes,
// scrambled in memory even when it already begins with the marker (a file under 30 bytes
// stays plain) and replaced atomically. Returns the path in every case. A failure leaves
// the old content (a missing file stays missing), is noted in the status at level 6 and
// is told through `outcome`.
QString EncryptFile(QString& strFileIn, util::FileCipherOutcome* outcome = nullptr);

}  // namespace hostlink
