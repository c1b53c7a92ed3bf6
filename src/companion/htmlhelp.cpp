/*
 * Holds one process-wide help handler and per-widget help ids kept as a Qt property. HelpIdOf
 * walks from a widget up through its parents, and CSHtmlHelp passes an id to the handler when one
 * is set.
 */
#include "companion/htmlhelp.h"

#include <QVariant>
#include <QWidget>

namespace korv {

namespace {

HelpHandler &handler()
{
    static HelpHandler h;
    return h;
}

constexpr char kHelpIdProperty[] = "korvHelpId";

} // namespace

void SetHelpHandler(HelpHandler h)
{
    handler() = std::move(h);
}

bool HasHelp()
{
    return bool(handler());
}

bool CSHtmlHelp(QWidget *from, int helpId)
{
    if (!handler())
        return false;
    handler()(from, helpId);
    return true;
}

void SetHelpId(QWidget *window, int helpId)
{
    window->setProperty(kHelpIdProperty, helpId);
}

int HelpIdOf(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        // A widget without the property reads as 0.
        int id = w->property(kHelpIdProperty).toInt();
        // A dialog named by its number needs no help id of its own.
        if (!id && w->isWindow())
            id = w->objectName().toInt();
        if (id)
            return id;
    }
    return 0;
}

} // namespace korv
