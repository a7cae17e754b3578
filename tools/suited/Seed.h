#pragma once
// The seed: a JSON file with the data a new database starts with. Every text in it
// stands for bytes, one character U+0000..U+00FF per byte; any other character, an
// unknown key, a missing field or a duplicate makes the whole seed refused.
//
// {
//   "suited_seed": 1,
//   "sessions": [{"id": "...", "instance": 1, "refused": false,
//                 "values": {"strUserName": "...", "lngConnectionWaitTime": 180,
//                            "booCanLog": true, "ServerDate": "", ...}}],
//   "rights": [{"user": "...", "year": "24", "app": "BRANTEL", "module": "SKARNEL",
//               "task": "MAIN", "access": "W", "options": "Y..."}],   (no "task": a module entry)
//   "user_security": [{"user": "...", "program": "tvnknu", "parms": "@"}],
//   "module_hosts": [{"app": "BRANTEL", "module": "SKARNEL", "address": "...", "port": "..."}],
//   "settings": [{"user": "...", "app": "VOSK", "module": "TQPL", "section": "GENERAL",
//                 "key": "...", "value": "...", "desc": "..."}],
//   "master_files": [{"name": "SYSCTL.D_USER", "fields": ["UserID", ...],
//                     "records": [["...", ...], ...]}],
//   "presets": [{"district": "01", "name": "...", "description": "...",
//                "records": ["60-character record 1", ...]}],   (up to 136, blank-filled)
//   "help_links": [{"app": "skarnel", "link": "p2dl<|>skarnel<|>key<|>...<|>Title"}]
// }
// Every list may be left out. Session values are named as the client's properties;
// whole numbers and flags may be written as JSON numbers and booleans.

#include "suited/Store.h"

#include <QByteArray>
#include <QString>

namespace suited {

// Checks the whole seed first, then adds it to the store in one transaction. Throws
// SeedError for a bad seed (nothing added) and StoreError when the store fails.
class SeedError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

void ImportSeed(Store& store, const QByteArray& json);

}  // namespace suited
