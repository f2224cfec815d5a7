#pragma once

#include <functional>

#include <QHash>
#include <QObject>
#include <QString>

namespace lumerant {

// Makes the page objects the window's pages and sheets draw: a workflow's workspace, the
// settings, credits, presets and history pages, the account sheet. Each is made when its page or
// sheet comes on screen and dropped with it, so its view state starts fresh every time, while the
// engines and stores it works on live on in the root.
//
// The application installs one factory per page name ("promptOnly", "faceSwap", "productModel",
// "settings", "recharge", "presets", "history", "accountSheet"); view tests install the ones they
// need. QML reads it as the singleton `Pages` of `import Lumerant.Views`.
class RootPages final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RootPages)

public:
    // Makes the page object as a child of `owner`.
    using Factory = std::function<QObject *(QObject *owner)>;

    using QObject::QObject;

    void setFactory(const QString &name, Factory factory);
    bool has(const QString &name) const { return m_factories.contains(name); }

    // The page object of that name owned by `owner` (the QML item that shows it); null without a
    // factory or an owner.
    Q_INVOKABLE QObject *make(const QString &name, QObject *owner) const;

private:
    QHash<QString, Factory> m_factories;
};

} // namespace lumerant
