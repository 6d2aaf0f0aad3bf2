#pragma once
// A one-line label that shortens its text to its width.
#include <QLabel>

// A label of one line whose width comes from its layout, never from its text: a long text is
// shortened with an ellipsis (where the mode says) instead of widening the window. text() stays
// the whole text, for tool tips and screen readers.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(Qt::TextElideMode mode, QWidget* parent = nullptr);

    // The text as it is drawn at the label's present width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::TextElideMode mode_;
};
