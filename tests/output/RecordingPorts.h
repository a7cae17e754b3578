// Fakes of the PDF and designer windows that record the paths handed to them; shared by the
// output runs against fakes of the main window and against the host daemon stand-in.
#pragma once

#include "hostlink/HostLinkPorts.h"

#include <QString>
#include <QStringList>
#include <cstdint>

namespace outputtest {

class PdfFake : public hostlink::PdfPort {
public:
    explicit PdfFake(QStringList* into) : into_(into) {}
    void ConvertToPdf(const QString& path, int32_t) override { into_->append(path); }

private:
    QStringList* into_;
};

class DesignerFake : public hostlink::DesignerPort {
public:
    explicit DesignerFake(QStringList* into) : into_(into) {}
    bool ShowReport(const QString& path) override { return into_->append(path), true; }

private:
    QStringList* into_;
};

}  // namespace outputtest
