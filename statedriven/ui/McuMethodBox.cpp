/*
 * Draws a function's prototype as a row of tokens and cuts it to the width on offer. Initialize
 * must come first, since it creates the fonts that measuring, painting and GetBoxRect use. The
 * full token list is kept beside the shown one, which is what gets fitted and painted.
 */
#include "statedriven/ui/McuMethodBox.h"

#include "foundation/Singleton.h"
#include "mcucode/McuFunction.h"
#include "platform/Cp1252.h"
#include "statedriven/McuDisplayManager.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>

void McuMethodBox::createFonts()
{
    // A token's font flag picks the index: 0 for display font 3, 1 for display font 4.
    myFonts[0] = McuQFont(McuDisplay().GetFont(3));
    myFonts[1] = McuQFont(McuDisplay().GetFont(4));
}

void McuMethodBox::Initialize()
{
    createFonts();
    myFull = mcutokens::BuildTokens(*myFunction);
    myShown = myFull;
    // The size is recorded before resize, so that AdjustSize recognises it if it comes back as a
    // request.
    myFittedSize = mcutokens::MeasureTokens(myShown, myFonts);
    myFitted = true;
    resize(myFittedSize);
}

void McuMethodBox::UpdateFonts()
{
    Initialize();
}

QRect McuMethodBox::GetBoxRect()
{
    const QFontMetrics fm(myFonts[1]);
    // Internal leading: the character height beyond the font's em size.
    const int internal = std::max(0, fm.height() - QFontInfo(myFonts[1]).pixelSize());
    // With a height of 20 and an em size of 16 the leading is 4, giving a 16 by 16 square from y =
    // 4 down to 20.
    return QRect(0, internal, fm.height() - internal, fm.height() - internal);
}

std::string McuMethodBox::GetText()
{
    return myFunction->GetName();
}

QSize McuMethodBox::AdjustSize(const QSize& requested)
{
    // The size just fitted, coming back as the resize that applies it, is kept: fitting again to it
    // would cut the prototype once more.
    if (myFitted && requested == myFittedSize)
        return myFittedSize;
    // Starts from the full prototype each time, so a wider request brings back tokens that a
    // narrower one had cut.
    myFull = mcutokens::BuildTokens(*myFunction);
    myShown = myFull;
    mcutokens::FitToWidth(myShown, requested.width(), myFonts);
    myFittedSize = mcutokens::MeasureTokens(myShown, myFonts);
    myFitted = true;
    return myFittedSize;
}

void McuMethodBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), McuQColor(McuDisplay().GetColor(0)));
    int x = 0;
    for (const McuMethodToken& t : myShown) {
        const QFont& font = myFonts[t.font ? 1 : 0];
        p.setFont(font);
        p.setPen(McuQColor(t.color));
        const QFontMetrics fm(font);
        const QString text = vemo::fromCp1252(t.text);
        p.drawText(x, fm.ascent(), text);
        x += fm.horizontalAdvance(text);
    }
}
