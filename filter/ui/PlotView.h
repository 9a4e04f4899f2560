#pragma once
// The plot control of the form: every paint recomputes the design and draws it through a GrafUtil.
#include <QWidget>

#include <memory>

class GrafUtil;
class FixedGrafWindow;
class TazoView;

class PlotView : public QWidget
{
    Q_OBJECT
public:
    explicit PlotView(TazoView* form);
    ~PlotView() override;
    QSize sizeHint() const override { return QSize(560, 380); }
    GrafUtil* Graph() const { return graph_.get(); }

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    void makeGraph();
    TazoView* form_;
    std::unique_ptr<FixedGrafWindow> window_;
    std::unique_ptr<GrafUtil> graph_;
};
