#pragma once
// The admin socket NAME.admin: one JSON object per line in, one per line out. Texts
// stand for bytes as in the seed (one character U+0000..U+00FF per byte). Answers are
// {"ok":true, ...} or {"ok":false,"error":"..."}.
//
//   {"cmd":"push","session":SID,"collection":[[key or null, value], ...],"during":MEMBER}
//        sends MessageFromRQM with the collection to every link of the session; with
//        "during", just before the answer to that session's next call of MEMBER instead
//   {"cmd":"fail","kind":"gone"}           drops every link and refuses new ones
//   {"cmd":"fail","kind":"busy"|"noanswer"|"error","count":N,"member":M,"carry":CMD,
//    "number":E}                           the next N calls (of member M, or carrying
//                                          CMD) are answered busy, not at all, or with
//                                          error E (default 440)
//   {"cmd":"fail","kind":"late","count":N,"member":M,"carry":CMD}
//                                          the next N calls are answered, but what follows
//                                          the answer (events, the rows of a settings send),
//                                          and what follows every later call of the link,
//                                          is held, in order, until released
//   {"cmd":"release"}                      what is held of late answers goes, in order
//   {"cmd":"restore"}                      links are taken again; pending failures dropped;
//                                          what is held goes
//   {"cmd":"set","session":SID,"name":NAME,"value":V}
//                                          a session value (a property name, ServerDate,
//                                          ServerTime, "refused" or "instance")
//   {"cmd":"host","app":A,"module":M,"address":X,"port":P}
//   {"cmd":"pick","session":SID,"name":PRESET}   the session's next load answers that preset
//   {"cmd":"cancel","session":SID}              the session's next load is cancelled
//                                              (the client's carried "PresetChoice" sets
//                                              the same choice; "PresetList" tells it)
//   {"cmd":"list"}   {"ok":true,"links":[{"link":1,"pid":..,"process":..,"session":..,
//                                          "program":..,"hello":true}, ...]}
//   {"cmd":"shutdown"}

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace suited {

// The request that a person's command line asks for:
//   push SID KEY=VALUE... [--during MEMBER]   fail KIND [count=N] [member=M] [carry=C] [number=E]
//   release   restore   set SID NAME VALUE   host APP MODULE ADDRESS PORT   pick SID NAME   cancel SID
//   list   shutdown
// None, with `why`, for a line it does not understand.
std::optional<QJsonObject> AdminRequestFromArgs(const QStringList& args, QString* why);

// Sends one request to NAME.admin and waits (at most `timeoutMs`) for the answer.
std::optional<QJsonObject> AdminCall(const QString& name, const QJsonObject& request, int timeoutMs, QString* why);

}  // namespace suited
