#include "tts_voice_list.h"

#include "app/ui/theme/material_icons.h"
#include "app/ui/theme/tones.h"

#include <QLineEdit>
#include <QPainter>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace tarvex::ui {

namespace {

// A row: the label on one line, cut with an ellipsis; the chosen voice bolder, with a check mark.
class VoiceDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {100, VoiceListPanel::kRowHeight};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const bool chosen = index.data(TtsVoiceListModel::kChosenRole).toBool();
        const QRectF r = QRectF(option.rect).adjusted(1, 1, -1, -1);
        if (chosen || (option.state & QStyle::State_MouseOver)) {
            p->setPen(Qt::NoPen);
            p->setBrush(chosen ? QColor(0, 0, 0, 22) : QColor(0, 0, 0, 10));
            p->drawRoundedRect(r, 8, 8);
        }
        QFont f = option.font;
        f.setWeight(chosen ? QFont::DemiBold : QFont::Normal);
        p->setFont(f);
        p->setPen(theme::Tones::text());
        const QRect text = option.rect.adjusted(10, 0, chosen ? -32 : -10, 0);
        p->drawText(
            text, Qt::AlignVCenter | Qt::AlignLeft,
            QFontMetrics(f).elidedText(index.data().toString(), Qt::ElideRight, text.width()));
        if (chosen) {
            p->setFont(theme::MaterialIcons::font(18));
            p->setPen(theme::Tones::accent());
            p->drawText(
                QRect(option.rect.right() - 28, option.rect.top(), 22, option.rect.height()),
                Qt::AlignCenter, QStringLiteral("check"));
        }
        p->restore();
    }
};

}  // namespace

QString TtsVoiceListModel::voiceLabel(const TtsVoice& voice) {
    const QString name = voice.value(QStringLiteral("name")).trimmed();
    const QString locale = voice.value(QStringLiteral("locale")).trimmed();
    if (!name.isEmpty() && !locale.isEmpty()) return name + QStringLiteral(" (") + locale + u')';
    if (!name.isEmpty()) return name;
    if (!locale.isEmpty()) return locale;
    return QStringLiteral("—");
}

void TtsVoiceListModel::setVoices(const TtsVoiceList& voices) {
    beginResetModel();
    rows_.clear();
    rows_.reserve(std::size_t(voices.size()));
    for (const TtsVoice& voice : voices)
        rows_.push_back({voiceLabel(voice), voiceIdFromMap(voice)});
    endResetModel();
}

void TtsVoiceListModel::setChosenId(const QString& id) {
    if (id == chosenId_) return;
    const int before = chosenRow();
    chosenId_ = id;
    const int after = chosenRow();
    for (int row : {before, after})
        if (row >= 0) emit dataChanged(index(row), index(row), {kChosenRole});
}

int TtsVoiceListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant TtsVoiceListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(rows_.size())) return {};
    const Row& row = rows_[std::size_t(index.row())];
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return row.label;
        case kIdRole:
            return row.id;
        case kChosenRole:
            return !chosenId_.isEmpty() && row.id == chosenId_;
        default:
            return {};
    }
}

int TtsVoiceListModel::chosenRow() const {
    if (chosenId_.isEmpty()) return -1;
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].id == chosenId_) return int(i);
    return -1;
}

VoiceListPanel::VoiceListPanel(QWidget* parent)
    : QWidget(parent),
      model_(new TtsVoiceListModel(this)),
      proxy_(new QSortFilterProxyModel(this)),
      filter_(new QLineEdit(this)),
      view_(new QListView(this)) {
    setObjectName(QStringLiteral("VoiceListPanel"));
    proxy_->setSourceModel(model_);
    proxy_->setFilterCaseSensitivity(Qt::CaseInsensitive);
    filter_->setObjectName(QStringLiteral("VoiceFilter"));
    filter_->setClearButtonEnabled(true);
    filter_->addAction(
        theme::MaterialIcons::icon(QStringLiteral("search"), theme::Tones::icon(), 16),
        QLineEdit::LeadingPosition);
    filter_->hide();
    view_->setObjectName(QStringLiteral("VoiceListView"));
    view_->setModel(proxy_);
    view_->setItemDelegate(new VoiceDelegate(view_));
    view_->setUniformItemSizes(true);
    view_->setMouseTracking(true);
    view_->setSelectionMode(QAbstractItemView::NoSelection);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view_->setFrameShape(QFrame::NoFrame);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(filter_);
    column->addWidget(view_);
    connect(filter_, &QLineEdit::textChanged, this, [this](const QString& t) {
        proxy_->setFilterFixedString(t.trimmed());
        fitHeight();
    });
    auto choose = [this](const QModelIndex& i) {
        const QString id = i.data(TtsVoiceListModel::kIdRole).toString();
        emit voiceChosen(id);
    };
    connect(view_, &QListView::clicked, this, choose);
    connect(view_, &QListView::activated, this, choose);
}

void VoiceListPanel::setVoices(const TtsVoiceList& voices) {
    model_->setVoices(voices);
    filter_->setVisible(model_->rowCount() > kFilterFrom);
    fitHeight();
    scrollToChoice();
}

void VoiceListPanel::setChosenId(const QString& id) {
    const int before = model_->chosenRow();
    model_->setChosenId(id);
    if (model_->chosenRow() != before) scrollToChoice();
}

void VoiceListPanel::scrollToChoice() {
    const int row = model_->chosenRow();
    if (row < 0) return;
    const QModelIndex shown = proxy_->mapFromSource(model_->index(row));
    if (shown.isValid()) view_->scrollTo(shown, QAbstractItemView::PositionAtCenter);
}

int VoiceListPanel::shownRows() const {
    return proxy_->rowCount();
}

void VoiceListPanel::fitHeight() {
    const int visible = model_->rowCount() > kFilterFrom ? kVisibleRowsWithFilter : kVisibleRows;
    const int rows = qBound(1, proxy_->rowCount(), visible);
    // The frame comes on top of the rows, so whole rows fit without a scroll bar.
    const QMargins m = view_->contentsMargins();
    view_->setFixedHeight(rows * kRowHeight + m.top() + m.bottom() + 2 * view_->frameWidth());
}

}  // namespace tarvex::ui
