#pragma once
// A designer window loaded over fresh ports and hooks, with the print-file folder in a
// temporary folder; it goes when the test ends.

#include "TestSupport.h"

#include "designer/DesignerHooks.h"
#include "designer/frmReport.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "util/UtilState.h"
#include "viewer/ViewerHooks.h"

#include <QPointer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace designertest {

class DesignerWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder_.isValid());
        testsupport::MsgBoxes().Reset();
        hostlink::ResetPortsForTesting();
        viewer::ResetHooksForTesting();
        designer::ResetHooksForTesting();
        util::Util().gbooClosing = false;
        hostlink::HostLink().gPrintFileFolder = folder_.filePath(QStringLiteral("PrintFiles")) + QLatin1Char('/');
        window_ = new designer::frmReport();
        window_->Load();
    }
    void TearDown() override
    {
        if (window_)
            window_->Unload();
        testsupport::SettleDeferredDeletes();
    }
    QTemporaryDir folder_;
    QPointer<designer::frmReport> window_;
};

}  // namespace designertest
