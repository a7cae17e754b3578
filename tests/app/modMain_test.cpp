#include "TestSupport.h"

#include "app/modMain.h"
#include "platform/kernel/Kernel.h"

using testsupport::MsgBoxes;
using testsupport::ProcessEnded;

TEST(Main, WithoutSessionIdShowsNoAccessAndEnds)
{
    const QStringList cases[] = {{}, {QStringLiteral("PoRt=3001")}, {QStringLiteral("SID=")},
                                 {QStringLiteral("SID=,PoRt=1")}};
    for (const QStringList& args : cases) {
        MsgBoxes().Reset();
        MsgBoxes().Answer(shell::ResultOK);
        try {
            modMain::Main(args);
            ADD_FAILURE() << "Main went on without a session id: " << args.join(' ').toStdString();
        } catch (const ProcessEnded&) {
        }
        ASSERT_EQ(MsgBoxes().Shown().size(), 1u);
        EXPECT_EQ(MsgBoxes().Shown()[0].prompt, QStringLiteral("1 - You Do Not Have Access To This Module"));
        EXPECT_EQ(MsgBoxes().Shown()[0].buttons, shell::OKOnly);
        EXPECT_EQ(MsgBoxes().Shown()[0].title, QStringLiteral("Skarnel"));
    }
}

TEST(Main, WithSessionIdGoesOn)
{
    EXPECT_NO_THROW(modMain::Main({QStringLiteral("SID=ABC123"), QStringLiteral("PoRt=3001")}));
    EXPECT_TRUE(MsgBoxes().Shown().empty());
    EXPECT_EQ(kernel::CommandLineParms().Value(QStringLiteral("port")), QStringLiteral("3001"));
}
