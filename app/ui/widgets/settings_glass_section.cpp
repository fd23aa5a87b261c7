#include "settings_glass_section.h"

#include "app/ui/widgets/elided_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tarvex::ui {

SettingsGlassSection::SettingsGlassSection(QWidget* parent)
    : QFrame(parent),
      title_(new ElidedLabel(this)),
      status_(new QLabel(this)),
      content_(new QVBoxLayout) {
    setObjectName(QStringLiteral("SettingsSection"));
    title_->setObjectName(QStringLiteral("SectionCaption"));
    status_->setObjectName(QStringLiteral("SectionStatus"));
    status_->setTextFormat(Qt::PlainText);
    status_->hide();
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(8);
    header->addWidget(title_, 1);
    header->addWidget(status_);
    content_->setContentsMargins(0, 0, 0, 0);
    content_->setSpacing(8);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 9, 12, 12);
    column->setSpacing(8);
    column->addLayout(header);
    column->addLayout(content_);
}

void SettingsGlassSection::setTitle(const QString& title) {
    title_->setFullText(title);
}

QString SettingsGlassSection::title() const {
    return title_->fullText();
}

void SettingsGlassSection::setTrailingStatus(const QString& status) {
    status_->setText(status);
    status_->setVisible(!status.isEmpty());
}

QString SettingsGlassSection::trailingStatus() const {
    return status_->isHidden() ? QString() : status_->text();
}

}  // namespace tarvex::ui
