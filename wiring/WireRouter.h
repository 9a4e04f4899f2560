#pragma once
// The routers of a routed wire: a straight middle segment, or a right-angle staircase that avoids the
// obstacles of the view (CAM bodies, chip borders, the corners and runs of other wires).
#include "foundation/core/DPoint.h"

#include <vector>

class CompoundWire;

class WireRouter
{
public:
    WireRouter() = default;
    virtual ~WireRouter() = default;

    virtual bool Route(DPoint startEscape, DPoint endEscape, std::vector<DPoint>& points) = 0;
    // True when the present polyline may be kept.
    virtual bool RecheckRoute(CompoundWire* wire, std::vector<DPoint>& points);

    bool RouteWire(CompoundWire* wire, std::vector<DPoint>& points);
    void PrepareStart();
    void PrepareEnd();
    void AddStartPoints(CompoundWire* wire, std::vector<DPoint>& points);
    void AddEndPoints(CompoundWire* wire, std::vector<DPoint>& points);
    // Length of the part of A->B free of obstacles, measured from A.
    double ClearLength(CompoundWire* wire, const DPoint& a, const DPoint& b);
    // Whether every run of the polyline from point first to point last is clear.
    bool RunsClear(CompoundWire* wire, const std::vector<DPoint>& points, size_t first, size_t last);

    bool TryStaircase(std::vector<DPoint>& list, DPoint s, DPoint e, int mode);
    // The turn of a staircase route toward `to`: its corner, and in clear the clear length on from it.
    DPoint FindTurn(const DPoint& from, const DPoint& to, bool horizontal, double& clear);

    DPoint GetStartEscape() const { return m_StartEscape; }
    DPoint GetEndEscape() const { return m_EndEscape; }
    DPoint GetStartContactPoint() const { return m_StartContact; }
    DPoint GetEndContactPoint() const { return m_EndContact; }
    void SetEscapePoints(const DPoint& start, const DPoint& end)
    {
        m_StartEscape = start;
        m_EndEscape = end;
    }
    bool IsBusy() const { return m_Busy; }

protected:
    void NodeEndPoints(int end, DPoint& contactPoint, DPoint& escapePoint);
    void ContactEscapePoints(DPoint& contactPoint, DPoint& escapePoint, int end);
    void prepare(int end);

    DPoint m_StartContact;
    DPoint m_EndContact;
    DPoint m_StartEscape;
    DPoint m_EndEscape;
    bool m_Busy = false;
    CompoundWire* m_Wire = nullptr;
};

class StraightLineRouter : public WireRouter
{
public:
    bool Route(DPoint startEscape, DPoint endEscape, std::vector<DPoint>& points) override { return true; }
};

class HorizVertRouter : public WireRouter
{
public:
    // Start direction 0: the first run is vertical; 1: horizontal.
    explicit HorizVertRouter(bool startDirection) : m_StartDirection(startDirection) {}
    bool Route(DPoint startEscape, DPoint endEscape, std::vector<DPoint>& points) override;
    int ChooseStartMode(int mode, const DPoint& s, const DPoint& e);
    bool GetStartDirection() const { return m_StartDirection; }

    static constexpr int kMaxTurns = 10;
    static constexpr int kLastAttempt = 5;

private:
    bool m_StartDirection = true;
};
