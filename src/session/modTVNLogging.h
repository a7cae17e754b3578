#pragma once
// The log and message records that the start routine sends to the settings server.

#include <QString>

namespace session {

void AddLogParm(const QString& strParmName, const QString& strParmValue, bool booClear = false);
void SendLogCollection();
void AddMessageParm(const QString& strParmName, const QString& strParmValue, bool booClear = false);
void SendMessageCollection();

// Builds and sends the start-up log record, then the message record.
void SendStartupRecords();

}  // namespace session
