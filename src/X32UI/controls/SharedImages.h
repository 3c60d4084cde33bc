#pragma once

#include <QImage>

#include <cstddef>
#include <utility>
#include <vector>

namespace x32::ui {

// Images drawn once and shared by every widget that needs the same one: a screen has a handful of
// kinds of meters, faders or spinners, and a repaint copies rows from the image instead of
// drawing. Past `limit` kinds it starts again, so a change of size or colour cannot grow it
// without bound. Images, not pixmaps: they may outlive the application object.
//
// Main thread only.
template <class Key>
class SharedImages {
public:
    explicit SharedImages(std::size_t limit)
        : m_limit(limit) {}

    // The image for `key`, drawn by `draw()` the first time.
    template <class Draw>
    QImage get(const Key& key, Draw&& draw) {
        for (const Entry& e : m_entries)
            if (e.key == key) return e.image;
        if (m_entries.size() >= m_limit) m_entries.clear();
        m_entries.push_back({key, std::forward<Draw>(draw)()});
        return m_entries.back().image;
    }

private:
    struct Entry {
        Key key;
        QImage image;
    };
    std::size_t m_limit;
    std::vector<Entry> m_entries;
};

} // namespace x32::ui
