#pragma once
// A LINEDRAWING: entry of a CAM symbol: coloured polylines and texts in small integer coordinates.
#include "foundation/core/DPoint.h"
#include "foundation/core/RgbColor.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

class cStdioFileArray;
class GrafUtil;
class QPainter;

namespace vemo {
class CamHost;
}

class LineDrawing
{
public:
    class PolyLine
    {
    public:
        struct Point
        {
            int x;
            int y;
        };
        virtual ~PolyLine() = default;
        void display(double relative_x, double relative_y, GrafUtil& gu) const;
        void DrawOnDC(int x, int y, QPainter& dc) const;

        std::vector<Point> myPoints;
        RgbColor myColour;
    };

    class PolyText
    {
    public:
        virtual ~PolyText() = default;
        void display(double relative_x, double relative_y, GrafUtil& gu) const;
        void DrawOnDC(int x, int y, QPainter& dc) const;

        int myX = -9999;
        int myY = -1;
        float myScale = 0.0f;
        float myHeight = 0.0f;
        RgbColor myColour;
        std::string myText;
    };

    LineDrawing(vemo::CamHost* owner, const std::string& name);
    // Unnamed copy of another drawing.
    explicit LineDrawing(const LineDrawing& other);
    // Copy of another drawing's items, with its own owner and name.
    LineDrawing(vemo::CamHost* owner, const std::string& name, const LineDrawing& items);
    LineDrawing& operator=(const LineDrawing&) = delete;
    virtual ~LineDrawing() = default;

    void CopyFrom(const LineDrawing& other);
    void DeleteItems();
    // New drawing: the first's owner and items, then the second's polylines and texts appended.
    static std::unique_ptr<LineDrawing> Merge(const LineDrawing& first, const LineDrawing& second);

    // Reads the items after the LINEDRAWING: line up to ENDLINEDRAWING:; 0 or -1.
    int readPolyLineTextFromFile(cStdioFileArray& reader);
    void WriteToStringArray(std::vector<std::string>& out) const;

    std::string GetName() const { return myName; }
    std::string GetErrorText() const { return myErrorText; }
    vemo::CamHost* GetOwner() const { return myOwner; }
    int IsSameAs(const LineDrawing&) const { return 1; }

    // order 1: polylines first, then texts; otherwise texts first.
    void display(double relative_x, double relative_y, int order) const;
    void DrawOnDC(int x, int y, int order, QPainter& dc) const;

    const std::deque<std::unique_ptr<PolyLine>>& GetPolyLines() const { return myPolyLines; }
    const std::deque<std::unique_ptr<PolyText>>& GetTexts() const { return myTexts; }

private:
    class Reader;

    std::string myName;
    std::deque<std::unique_ptr<PolyLine>> myPolyLines;
    std::deque<std::unique_ptr<PolyText>> myTexts;
    std::string myErrorText;
    vemo::CamHost* myOwner = nullptr;
};

// One window pixel in the direction of the signs of dx and dy, in sheet units; (+1, 0) for (0, 0).
DPoint GetGridStepInDirection(double dx, double dy, const GrafUtil& gu);
// The same sign pair in pixels.
void GetPixelStepInDirection(int dx, int dy, int& stepX, int& stepY);
