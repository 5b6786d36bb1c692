/*
 * Keeps a row of buttons with one selected and shows the page of the same index. A click goes to
 * TabBar::set_current(), which restyles the buttons and emits tab_changed, and TabContainer
 * answers by showing that page and hiding the others. Tabs and pages match by index alone, so add
 * tabs of a container through add_page().
 */
#include "engine/widgets/tabs.h"

#include <algorithm>

TabBar::TabBar(std::string name) : HBox(std::move(name)) { set_gap(8); }

int TabBar::add_tab(std::string title) {
    int i = static_cast<int>(_tabs.size());
    auto b = std::make_unique<Button>(std::move(title), "tab_" + std::to_string(i));
    Button* p = add(std::move(b));
    p->pressed.connect(this, [this, i] { set_current(i); });
    _tabs.push_back(p);
    // The first tab is selected without tab_changed.
    if (_current < 0) _current = 0;
    _restyle();
    return i;
}

Button* TabBar::tab_button(int i) const {
    if (_tabs.empty()) return nullptr;
    return _tabs[std::clamp(i, 0, tab_count() - 1)];
}

void TabBar::set_current(int i, bool emit) {
    if (_tabs.empty()) return;
    i = std::clamp(i, 0, tab_count() - 1);
    if (i == _current) return;
    _current = i;
    _restyle();
    // With emit false a TabContainer keeps its old page in view, because _show() hangs on this
    // signal.
    if (emit) tab_changed.emit(i);
}

void TabBar::_restyle() {
    const WidgetTheme& t = theme();
    for (int i = 0; i < tab_count(); ++i) {
        auto look = i == _current ? t.tab_selected : t.tab;
        if (!look) continue;
        for (int s = 0; s < BUTTON_STATE_COUNT; ++s)
            if (s != static_cast<int>(ButtonState::DISABLED))
                _tabs[i]->set_look(static_cast<ButtonState>(s), look);
        _tabs[i]->set_text_color_all(i == _current ? t.accent : t.text);
    }
}

TabContainer::TabContainer(std::string name) : VBox(std::move(name)) {
    set_gap(12);
    _bar = add(std::make_unique<TabBar>("tabs"));
    _bar->tab_changed.connect(this, [this](int i) { _show(i); });
}

Control* TabContainer::add_page(std::string title, std::unique_ptr<Control> page) {
    Control* p = add(std::move(page));
    if (auto* w = dynamic_cast<Widget*>(p)) w->set_v_expand(true);
    _pages.push_back(p);
    _bar->add_tab(std::move(title));
    // Called directly because the first add_tab() selects without a signal, and a later page has
    // to be hidden.
    _show(_bar->current());
    return p;
}

Control* TabContainer::page(int i) const {
    if (_pages.empty()) return nullptr;
    return _pages[std::clamp(i, 0, static_cast<int>(_pages.size()) - 1)];
}

void TabContainer::_show(int i) {
    for (int k = 0; k < static_cast<int>(_pages.size()); ++k) _pages[k]->set_visible(k == i);
}
