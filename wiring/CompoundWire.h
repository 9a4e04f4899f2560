#pragma once
// The routed wire: a polyline between two contacts or wire nodes, routed by its router, belonging to
// one net (wire mesh). Also the editing of routed wires (segment and end drags, joining two wires
// through a node and splitting them again) and the wire's design-file record.
#include "foundation/SheetHost.h"
#include "foundation/core/RecordScan.h"
#include "wiring/WireGeometry.h"
#include "wiring/wire.h"

#include <memory>
#include <string>
#include <vector>

class BCMenu;
class WireNode;
class WireRouter;

class CompoundWire : public wire
{
public:
    // Context-menu resource and commands.
    static constexpr int kMenuId = 6000;
    static constexpr unsigned kCmdConnectWire = 33134;
    static constexpr unsigned kCmdRouteHorizontal = 38001;
    static constexpr unsigned kCmdRouteVertical = 38002;
    static constexpr unsigned kCmdRouteStraight = 38003;
    static constexpr unsigned kCmdGreen = 38004;
    static constexpr unsigned kCmdBlue = 38006;
    static constexpr unsigned kCmdReroute = 38007;
    static constexpr unsigned kCmdCustom = 38008;
    static constexpr unsigned kCmdOther = 38009;
    static constexpr unsigned kCmdHideLabel = 38013;
    static constexpr unsigned kCmdYellow = 38016;
    static constexpr unsigned kCmdChipSettings = 33027;
    static constexpr unsigned kCmdDeleteWires = 38000;

    // Segment drag directions.
    enum SegDirection { SEG_NONE = 0, SEG_HORIZONTAL = 1, SEG_VERTICAL = 2 };

    CompoundWire(GrafUtil* grafUtil, const std::string& name, ObstacleList* obstacles);
    ~CompoundWire() override;

    const char* GetRuntimeClass() const override { return "CompoundWire"; }

    // Drawable / wire
    void Invalidate() override;
    int BuildContextMenu(BCMenu* menu) override;
    bool OnContextMenuCommand(unsigned int commandId) override;
    Drawable* HitTest(int x, int y) override;
    void Save(std::vector<std::string>& lines) override;
    void UpdateReferenceIds() override;
    std::string GetToolTipText() override;
    void Draw(bool revalidate, bool erase) override;
    int HitTestWire(int x, int y) override;
    RECT GetBoundingRect() override;
    int ReloadFromLines(const std::vector<std::string>& lines, int& position) override;
    // The same, reading no line past lines[last].
    int ReloadFromRecord(const std::vector<std::string>& lines, int& position, int last);
    int LoadFromDesignFile(cStdioFileArray& reader) override;

    // Routing
    int SetRouteMethod(int method);
    int GetRouteMethod() const { return m_RouteMethod; }
    WireRouter* GetRouter() const { return m_Router.get(); }
    bool Reroute();
    bool ValidateRoute();
    void OrderEnds();
    void NormalizePolyline(bool afterRoute);
    bool IsDriverOutsideChip();
    void SetAvoidanceList(ObstacleList* list) { m_Obstacles = list; }
    ObstacleList* GetAvoidanceList() const { return m_Obstacles; }
    void SetHidden(bool hidden) { m_Hidden = hidden; }
    bool IsHidden() const { return m_Hidden; }
    void SetHighlight(bool on);
    void SetHighlightFlag(bool on) { m_Highlighted = on; }
    bool IsHighlighted() const { return m_Highlighted; }
    bool IsRouteValid() const { return m_RouteValid; }

    // Geometry
    void UpdateExtremes();
    void Offset(const DPoint& d);
    DPoint SumInnerPoints(int& count) const;
    // The squares around the inner points (the wire's obstacles), made again only when the points, the
    // squares' size or the id changed; the count goes up each time they are made again.
    const AvoidanceList& GetSegmentRects();
    uint64_t GetSegmentRectsCount() const { return m_SquaresMade; }
    DRect GetDesignRect() const { return m_DesignRect; }
    void DrawSelectionMarks(bool show, bool erase);
    int HitTestSegmentMark(int x, int y);
    bool AreEndMarksShown() const { return m_MarksShown; }
    DPoint GetHitPoint() const { return m_HitPoint; }

    // Colours and ends
    COLORREF SetColorAndRedrawEnds(COLORREF colour);
    void SetAttachmentCode(int objectId, int code);
    int GetStartAttachmentCode() const { return m_StartAttachCode; }
    int GetEndAttachmentCode() const { return m_EndAttachCode; }
    void SetStartAttachmentCode(int code) { m_StartAttachCode = code; }
    void SetEndAttachmentCode(int code) { m_EndAttachCode = code; }
    void ChooseCustomColor();
    static COLORREF GetCustomColor();
    static void SetCustomColor(COLORREF c);

    // Owner (the chip) and the record's driver id
    int GetOwnerChipId() const { return m_OwnerChipId; }
    void SetOwnerChipId(int id) { m_OwnerChipId = id; }
    int GetActiveContactId() const { return m_ActiveContactId; }
    void SetActiveContactId(int id) { m_ActiveContactId = id; }
    // Ids the router ignores while this wire is edited (its joined wires).
    bool IsIgnoredObstacle(int id) const;

    // Editing: segment drag
    bool BeginSegmentDrag(int x, int y, bool add);
    bool DragSegment(int x, int y);
    bool FinishSegmentDrag(int x, int y);
    // The dragged segment's image in exclusive-or mode, drawn by the view's overlay while the wire is
    // hidden for the drag; nothing otherwise.
    void DrawDragImage();
    bool ValidateSegmentDrag();
    bool OverlapsOtherWire(int k);
    bool AreNeighbourSegmentsClear(int k);
    void MoveEndNodesWithSegment();
    int SetSegmentDragCursor();
    void SetDropCursor(bool bad);
    bool IsSegmentDragActive() const { return m_SegmentDragActive; }
    bool IsBadDrop() const { return m_BadDrop; }
    const std::vector<int>& GetDraggedSegments() const { return m_DraggedSegments; }
    // The cursor the drag asks for (IDC_ARROW 0, IDC_SIZENS 1, IDC_SIZEWE 2, IDC_SIZEALL 3, IDC_NO 4).
    int GetCursorShape() const { return m_CursorShape; }

    // Editing: end drag
    void StartEndDrag(int end);
    void DragEnd(int end, bool redraw);
    CompoundWire* FinishEndDrag(int end, bool moved);

    // Nodes
    static CompoundWire* DissolveNode(CompoundWire* keep, WireNode* node);
    static CompoundWire* SplitAtNode(CompoundWire* w, WireNode* node);
    void SnapNodeToWire(const DPoint& point, WireNode* node);
    void DissolveEndNodeForReroute();
    void ResplitEndNode();
    bool FindSegmentAt(const DPoint& point, int direction, DPoint& start, DPoint& end);
    bool FindOverlapPoint(const DPoint& p1, const DPoint& p2, DPoint& point);
    void SaveJoinedAttributes(CompoundWire* other, bool nodeAtStart);
    void RestoreJoinedAttributes(CompoundWire* part);
    bool IsOnVerticalSegment() const { return m_OnVerticalSegment; }
    bool IsMerged() const { return m_Merged; }
    bool IsEndDragActive() const { return m_EndDragActive; }
    CompoundWire* GetJoinedWire() const { return m_JoinedWire; }
    // A node that is being destroyed is forgotten by the wires that kept it.
    void ForgetNode(WireNode* node);

    // Record of the wire that loaded this one: the end ids and mesh number as written.
    int GetLoadedMeshId() const { return m_LoadedMeshId; }
    // The record's saved-variables block failed its checksum (hand-edited or damaged).
    bool IsRecordDamaged() const { return m_RecordDamaged; }
    // Points of the record that lay outside the sheet (or were no number) and were moved to its edge.
    int GetClampedCoordinates() const { return m_ClampedCoordinates; }
    // The index, in the lines it was read from, of the record's START line.
    int GetRecordLine() const { return m_RecordLine; }
    void SetRecordLine(int line) { m_RecordLine = line; }

private:
    void refreshBoundingRect();
    bool isMarkedSegment(size_t i) const;
    void drawPolyline(bool erase);
    void handlePendingNodeAfterReroute();
    WireNode* endNode(int end);
    // After a joined-wire field was set: the wire is among those a destroyed wire is taken out of.
    void noteJoins();

    bool m_Hidden = false;
    std::unique_ptr<WireRouter> m_Router;
    int m_RouteMethod = 2;
    int m_SavedRouteMethod = 2;
    bool m_Highlighted = false;
    bool m_StraightFallback = false;
    bool m_NodeDissolvedForEndDrag = false;
    ObstacleList* m_Obstacles = nullptr;
    AvoidanceList m_OwnSquares;
    // What the squares were made from: they stay while the points, their size and the id do.
    std::vector<DPoint> m_SquarePoints;
    double m_SquareHalfX = -1, m_SquareHalfY = -1;
    int m_SquareId = 0;
    uint64_t m_SquaresMade = 0;
    CompoundWire* m_JoinedWire = nullptr;
    CompoundWire* m_StartJoinedWire = nullptr;
    CompoundWire* m_EndJoinedWire = nullptr;
    WireNode* m_StartDraggedNode = nullptr;
    WireNode* m_EndDraggedNode = nullptr;
    int m_StartAttachCode = 0;
    int m_EndAttachCode = 0;
    std::vector<int> m_DraggedSegments;
    std::vector<int> m_SegmentDirections;
    std::vector<DPoint> m_InitialSegmentStarts;
    std::vector<DPoint> m_InitialSegmentEnds;
    bool m_MarksShown = false;
    bool m_BadDrop = false;
    bool m_SegmentDragActive = false;
    bool m_EndDragActive = false;
    DPoint m_HitPoint;
    bool m_RouteValid = true;
    DPoint m_StartNodeLocation;
    DPoint m_EndNodeLocation;
    WireNode* m_PendingNode = nullptr;
    bool m_StartNodeFixed = false;
    bool m_EndNodeFixed = false;
    bool m_NodePendingResplit = false;
    bool m_Merged = false;
    bool m_OnVerticalSegment = false;
    DRect m_DesignRect;
    int m_SavedColor = -1;
    int m_SavedJoinedRouteMethod = -1;
    int m_NodeAtStart = -1;
    int m_OwnerChipId = -1;
    int m_ActiveContactId = -1;
    bool m_ReferencesMapped = false;
    int m_CursorShape = 0;
    int m_LoadedMeshId = -1;
    bool m_RecordDamaged = false;
    int m_ClampedCoordinates = 0;
    int m_RecordLine = -1;
};

// The routed wire of a whole record found by the record scanner; null for any other span.
CompoundWire* ReadCompoundWireRecord(const std::vector<std::string>& lines, const kw::RecordSpan& span);
// Finds the next routed-wire section from the position on and reads it; null when there is none whole.
// The position moves to the line right after the section's END line.
CompoundWire* ReadCompoundWireFromStringArray(const std::vector<std::string>& lines, int& position);
CompoundWire* GetNextCompoundWireFromStringArray(const std::vector<std::string>& lines, int& position);

// Most points a routed-wire record may hold; larger counts are refused.
constexpr int kMaxWireRecordPoints = 10000;
