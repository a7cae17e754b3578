/*
 * Fetches a list of links from the server once per run and turns those that belong to the running
 * program into entries of a Help menu, then answers clicks on them. LoadHelpZRVMeta drives the
 * first half: it stores the menu, parses the link texts into the shared session state and has
 * BuildHelpMenu append the actions. The number an action gets in its object name is also kept in
 * its link's MenuIndex, and HelpMenuClick uses it to find the link again. Clicks end as requests
 * to the session object, except the screen recording, which starts directly.
 */
#include "session/ModHelpMenu.h"

#include "session/ErrorPolicy.h"
#include "session/SessionState.h"
#include "session/ZRVClass.h"

#include "platform/runtime/Numbers.h"
#include "platform/runtime/Strings.h"
#include "util/FileUtils.h"
#include "util/Status.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

namespace session {

namespace {

// The guarded pointer turns null when the caller destroys the menu, so later look-ups find no
// element instead of a dangling one.
QPointer<QMenu>& HelpMenu()
{
    static QPointer<QMenu> menu;
    return menu;
}

QString ElementName(int index) { return QStringLiteral("mnuHelpMeta(%1)").arg(index); }

QAction* Element(int index)
{
    QMenu* menu = HelpMenu();
    if (!menu)
        return nullptr;
    for (QAction* action : menu->actions())
        if (action->objectName() == ElementName(index))
            return action;
    return nullptr;
}

// Counts up from 0 until a name is missing, so the names must run without a gap. With only element
// 0 present it answers 0, and with no menu -1.
int UBound()
{
    int top = -1;
    while (Element(top + 1))
        ++top;
    return top;
}

// A new element after the last, visible as element 0 is; its index.
int AddElement(const QString& caption)
{
    QMenu* menu = HelpMenu();
    QAction* first = Element(0);
    if (!menu || !first)
        rt::Raise(340, QStringLiteral("ModHelpMenu"));  // no such control array element
    const int index = UBound() + 1;
    // The menu is the parent and owns the action. The action is also the context of its
    // connection, so the handler goes when the action does. The index is captured by value because
    // the local is gone by the time of a click.
    auto* action = new QAction(caption, menu);
    action->setObjectName(ElementName(index));
    action->setSeparator(caption == QLatin1String("-"));
    action->setVisible(first->isVisible());
    QObject::connect(action, &QAction::triggered, action, [index] { HelpMenuClick(index); });
    menu->addAction(action);
    return index;
}

// Cuts or pads to exactly `width` characters, so a comparison with a shorter plain text has to
// trim first.
QString Fixed(const QString& text, int width) { return text.left(width).leftJustified(width, QLatin1Char(' ')); }

QString Exe() { return rt::LCase(ExeName()); }

void Request(const QString& command, const QString& manual, const QString& key, const QString& type)
{
    // Without a session object the request is silently dropped.
    if (ZRVClass* z = Zrv())
        z->HelpAddRequest(command, manual, key, type);
}

}  // namespace

void LoadHelpZRVMeta(QMenu* helpMenu)
{
    SessionState& st = State();
    errortrap::TraceFrame frame(QStringLiteral("ModHelpMenu"), QStringLiteral("Sub LoadHelpZRVMeta"), QStringLiteral("()"));
    frame.Filter(53, errortrap::ErrorFilter::ClearAndLeave).Filter(76, errortrap::ErrorFilter::ClearAndLeave);
    if (st.glngHelpMetaState > 0)
        return;
    // Set before the fetch, so a failed or empty fetch is not repeated in this run. The state goes
    // from 0 (not tried) to 1 (tried) to 2 (at least one usable link).
    st.glngHelpMetaState = 1;
    // Must come before BuildHelpMenu, whose AddElement finds the menu only through this pointer.
    HelpMenu() = helpMenu;
    frame.Do(1, [&] {
        // Element 0 stays a placeholder; real links start at 1, which is why the loops over the
        // links do too.
        st.gHelpLinks.assign(1, HelpLink{});
        const std::optional<QStringList> links = GetProgramLinks();
        // A lost server takes the closing road (a box, then the close): no menu is built then.
        if (!links || Closing())
            return;
        for (const QString& link : *links) {
            const QStringList fields = link.split(QStringLiteral("<|>"));
            // Field 6 is the highest one read, so a shorter text is skipped. This also drops the
            // empty texts that GetProgramLinks puts in for missing keys.
            if (fields.size() < 7)
                continue;
            st.gHelpLinks.push_back(
                HelpLink{Fixed(fields[0], 4), Fixed(fields[2], 30), Fixed(fields[1], 30), Fixed(fields[6], 80), 0});
        }
        if (st.gHelpLinks.size() > 1)
            st.glngHelpMetaState = 2;
        BuildHelpMenu();
    });
}

// Each stage runs in its own Step, so a failed call just leaves the answer without a count and the
// result stays empty.
std::optional<QStringList> GetProgramLinks()
{
    std::optional<QStringList> result;
    auto request = std::make_shared<kernel::ZRVCollection>();
    auto answer = std::make_shared<kernel::ZRVCollection>();
    Step([&] {
        request->Add(QByteArray("HelpRetrieveProgramLinks"), "CMD");
        request->Add(B(Exe()), "ONLYLOADFORAPP");
    });
    Step([&] {
        ZRVClass* z = Zrv();
        if (!z)
            rt::Raise(91, QStringLiteral("ModHelpMenu"));
        z->MessageToRQM(*request, *answer);
    });
    Step([&] {
        if (answer->Count() == 0 || !answer->Exists("ProgramLinkCount"))
            return;
        double count = std::round(rt::Val(S(answer->Text("ProgramLinkCount"))));
        if (count <= 0)
            return;
        // A count from the server never sizes more than this.
        if (count > kMaxProgramLinks) {
            if (util::StatusWanted(6))
                util::Add_status(6, QStringLiteral("GetProgramLinks  ProgramLinkCount>") +
                                        S(answer->Text("ProgramLinkCount")) + QStringLiteral("< read as ") +
                                        QString::number(kMaxProgramLinks));
            count = kMaxProgramLinks;
        }
        const int n = static_cast<int>(count);
        QStringList links;
        links.reserve(n);
        for (int i = 1; i <= n; ++i) {
            QString value;
            Step([&] {
                // The number is padded to four digits: link 12 is read from "ProgramLink0012". The
                // cap of 9999 keeps every number within that width.
                const QByteArray key = "ProgramLink" + QByteArray::number(i).rightJustified(4, '0');
                if (answer->Exists(key))
                    value = S(answer->Text(key));
            });
            // Appended even when the key is missing or its reading failed, so the list always has
            // `n` entries.
            links.append(value);
        }
        result = links;
    });
    return result;
}

// The order of the calls is the order in the menu. If the menu held only element 0, the fixed
// entries take 1 to 6 and the first video of this program gets 7. An error from AddElement ends
// the building and keeps what was added so far.
void BuildHelpMenu()
{
    SessionState& st = State();
    const QString exe = rt::Trim(Exe());
    auto ofThisProgram = [&](const HelpLink& link) { return rt::LCase(rt::Trim(link.Program)) == exe; };
    try {
        AddElement(QStringLiteral("Documents, Links and Feedback"));
        AddElement(QStringLiteral("Record My Screen..."));
        AddElement(QStringLiteral("Show User Security Settings for this Program"));
        AddElement(QStringLiteral("-"));
        AddElement(QStringLiteral("Video: List all available Videos"));
        AddElement(QStringLiteral("Video: List all available Videos for this program"));
        for (size_t i = 1; i < st.gHelpLinks.size(); ++i) {
            HelpLink& link = st.gHelpLinks[i];
            // The type is compared untrimmed, which works because it is exactly four characters
            // long. Links of other programs keep MenuIndex 0 and get no entry.
            if (link.LinkType == QLatin1String("p2vl") && ofThisProgram(link))
                link.MenuIndex = AddElement(QStringLiteral("Video: ") + link.Title);
        }
        AddElement(QStringLiteral("-"));
        AddElement(QStringLiteral("Doc: List all available Documents/Manuals"));
        AddElement(QStringLiteral("Doc: List all available Documents/Manuals for this program"));
        for (size_t i = 1; i < st.gHelpLinks.size(); ++i) {
            HelpLink& link = st.gHelpLinks[i];
            if (link.LinkType == QLatin1String("p2dl") && ofThisProgram(link))
                link.MenuIndex = AddElement(QStringLiteral("Doc: ") + link.Title);
        }
    } catch (const rt::RuntimeError&) {
    }
}

// The fixed entries are recognised by their caption, so these texts must match those in
// BuildHelpMenu exactly. Only a caption that matches none of them is looked up among the links by
// its index.
void HelpMenuClick(int Index)
{
    try {
        QAction* element = Element(Index);
        if (!element)
            rt::Raise(340, QStringLiteral("ModHelpMenu"));
        const QString caption = element->text();
        const QString exe = Exe();
        if (caption == QLatin1String("Record My Screen...")) {
            util::StartRecordMyScreen();
        } else if (caption == QLatin1String("Documents, Links and Feedback")) {
            Request(QStringLiteral("showmain"), {}, {}, {});
        } else if (caption == QLatin1String("Show User Security Settings for this Program")) {
            Request(QStringLiteral("accvel"), {}, exe, {});
        } else if (caption == QLatin1String("Video: List all available Videos")) {
            Request(QStringLiteral("video"), {}, {}, {});
        } else if (caption == QLatin1String("Video: List all available Videos for this program")) {
            Request(QStringLiteral("video"), {}, exe, {});
        } else if (caption == QLatin1String("Doc: List all available Documents/Manuals")) {
            Request(QStringLiteral("showmain"), {}, {}, {});
        } else if (caption == QLatin1String("Doc: List all available Documents/Manuals for this program")) {
            Request(QStringLiteral("showmain"), {}, exe, {});
        } else {
            const std::vector<HelpLink>& links = State().gHelpLinks;
            const HelpLink* found = nullptr;
            for (size_t i = 1; i < links.size() && !found; ++i)
                if (links[i].MenuIndex == Index)
                    found = &links[i];
            // An element that belongs to no link opens "controlcenter" instead.
            if (!found)
                Request(QStringLiteral("open"), QStringLiteral("controlcenter"), {}, {});
            else if (caption.contains(QLatin1String("Video:")))
                Request(QStringLiteral("video"), found->Key, {}, {});
            else if (caption.contains(QLatin1String("Doc:")))
                Request(QStringLiteral("open"), found->Key, {}, {});
        }
    } catch (const rt::RuntimeError&) {
    }
}

}  // namespace session
