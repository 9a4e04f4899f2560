/*
 * Shows the filter plot and hands the mouse on to the owning form, which does the computing and
 * holds the state. The drawing surface is rebuilt for each new size, and a paint lends it a device
 * context just for the length of one RecomputeAndPlot call.
 */
#include "filter/ui/PlotView.h"

#include "filter/ui/TazoView.h"
#include "foundation/GrafUtil.h"

#include <QMouseEvent>
#include <QPainter>

PlotView::PlotView(TazoView* form) : QWidget(form), form_(form)
{
    setMouseTracking(true);
    setMinimumSize(360, 240);
    setAttribute(Qt::WA_OpaquePaintEvent);
    makeGraph();
}

PlotView::~PlotView() = default;

void PlotView::makeGraph()
{
    // The sheet spans the control: 100 units across and 100 down.
    graph_.reset();
    // The old graph is dropped before this line because it was given a raw pointer to the window
    // being replaced. The size is kept at 1 by 1 or more.
    window_ = std::make_unique<FixedGrafWindow>(size().expandedTo(QSize(1, 1)));
    graph_ = std::make_unique<GrafUtil>(window_.get(), nullptr);
}

void PlotView::resizeEvent(QResizeEvent* e)
{
    makeGraph();
    QWidget::resizeEvent(e);
}

void PlotView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    CDC dc(&painter);
    graph_->SetTargetDC(&dc);
    form_->RecomputeAndPlot(*graph_, false);
    graph_->SetTargetDC(nullptr);
    form_->RedrawnSinceChange = 1;
}

void PlotView::mouseMoveEvent(QMouseEvent* e)
{
    form_->ShowCursorReadout(e->position().toPoint(), e->buttons(), true);
}

void PlotView::mousePressEvent(QMouseEvent* e)
{
    form_->ShowCursorReadout(e->position().toPoint(), e->buttons(), true);
}

void PlotView::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        form_->OnLeftButtonUp();
}

void PlotView::leaveEvent(QEvent* e)
{
    form_->ShowCursorReadout(QPoint(), Qt::NoButton, false);
    QWidget::leaveEvent(e);
}
