#pragma once
// Tabs: a row of tab buttons and, in TabContainer, one page per tab of which only the current shows.
#include <string>
#include <vector>

#include "engine/widgets/button.h"
#include "engine/widgets/containers.h"

class TabBar : public HBox {
public:
    explicit TabBar(std::string name = "");
    // Adds a tab (a button named "tab_<index>") and returns its index.
    int add_tab(std::string title);
    int tab_count() const { return static_cast<int>(_tabs.size()); }
    Button* tab_button(int i) const;
    int current() const { return _current; }
    // Selects a tab (clamped); tab_changed fires when it changes and emit is true.
    void set_current(int i, bool emit = true);
    Signal<int> tab_changed;
    void enter_tree() override { _restyle(); }

private:
    std::vector<Button*> _tabs;
    int _current = -1;
    void _restyle();
};

class TabContainer : public VBox {
public:
    explicit TabContainer(std::string name = "");
    TabBar* bar() const { return _bar; }
    // Adds a page under a tab title; the page fills the space under the bar.
    Control* add_page(std::string title, std::unique_ptr<Control> page);
    int current() const { return _bar->current(); }
    void set_current(int i) { _bar->set_current(i); }
    Control* page(int i) const;

private:
    TabBar* _bar = nullptr;
    std::vector<Control*> _pages;
    void _show(int i);
};
