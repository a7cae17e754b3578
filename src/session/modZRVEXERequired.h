#pragma once
// The module and task rights of the signed-on user: fetched once per fiscal year from
// the settings server, then looked up locally. The rights state lives in State().

#include "platform/kernel/ZRVCollection.h"

#include <QString>
#include <cstdint>
#include <memory>

namespace session {

// Asks for the next year's rights, then the current year's, and sets gstrSecurityApp,
// gstrSecurityModule and gbooModuleWrite.
void InitModuleSecurity(const QString& strApp, const QString& strModule);

// Fetches the rights of a year; "  " or a year outside 0..99 becomes the session's year,
// in the caller's variable.
void SecurityRequestForModule(const QString& strApp, const QString& strModule, QString& strFiscalYear);

// Has no behaviour; kept because the start-up calls it.
void SecurityCheckForModule(const QString& strApp, const QString& strModule, bool booFlag1, bool booFlag2);

// A slice of a task's (or the module's) option text. A start below 1 becomes 1 and a
// length of 0 the whole option's length, both in the caller's variables. While the
// rights could not be fetched, the refusing answer (see RightsUnavailableAnswer).
QString SecurityRetrieveTask_Option(const QString& strApp, const QString& strModule, const QString& strTask,
                                    int32_t& lngStart, int32_t& lngLength, bool booModule);
QString SecurityRetrieveAccessFlag(const QString& strApp, const QString& strModule, const QString& strTask,
                                   bool booModule);
void SecurityRetrieveForTask(const QString& strApp, const QString& strModule, const QString& strTask,
                             bool booModule);

// The user-security entries of the user. `failed`, when given, tells whether the request
// itself failed (the reply is then empty but means nothing).
std::shared_ptr<kernel::ZRVCollection> AccvelRequestAll(bool& booRefresh, bool* failed = nullptr);

QString PadToWidth(const QString& strText, int32_t lngWidth, bool booLeftJustify);

// The year after a two-digit year ("99" gives "00"); empty when the year is not a number.
QString NextFiscalYear(const QString& year);

// What a look-up answers while the rights are unavailable: "N" where "N" refuses
// (MAIN 8, 14 to 21, 32, 35), else "".
QString RightsUnavailableAnswer(const QString& strTask, int32_t lngStart, int32_t lngLength, bool booModule);

}  // namespace session
