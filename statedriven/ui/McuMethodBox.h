#pragma once
// The label of a function's check box: its prototype in two fonts and two colours, cut to the width it
// gets.
#include <QFont>

#include "statedriven/ui/McuCheckBox.h"
#include "statedriven/ui/McuMethodTokens.h"

class McuFunction;

class McuMethodBox : public McuCheckBoxText
{
public:
    explicit McuMethodBox(const McuFunction* function) : myFunction(function) {}

    void Initialize() override;
    void UpdateFonts() override;
    // From the bold font: a square standing on the bottom of the first text line.
    QRect GetBoxRect() override;
    // The function's name, by which entries are sorted.
    std::string GetText() override;
    // The prototype rebuilt and fitted to the requested width; the size is what it then measures.
    QSize AdjustSize(const QSize& requested) override;

    const McuTokenList& GetFullTokens() const { return myFull; }
    const McuTokenList& GetShownTokens() const { return myShown; }
    const QFont* GetFonts() const { return myFonts; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void createFonts();

    const McuFunction* myFunction;
    McuTokenList myFull;
    McuTokenList myShown;
    QFont myFonts[2];
    QSize myFittedSize;
    bool myFitted = false;
};
