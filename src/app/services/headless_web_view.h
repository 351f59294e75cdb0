#pragma once

#include <QByteArray>
#include <QSize>
#include <QUrl>
#include <functional>
#include <memory>

#include "app/services/script_page.h"

// A web view that is never shown: loads a page, evaluates script, prints it to PDF.
// Destroying it disposes of the view.
class HeadlessWebView : public ScriptPage {
 public:
  // loaded(false) when the page cannot be loaded.
  virtual void load(const QUrl& url, std::function<void(bool ok)> loaded) = 0;
  // The page as PDF with the view's default settings; empty bytes on failure.
  virtual void printToPdf(std::function<void(const QByteArray& pdf)> done) = 0;
};

// Makes a view of the given size in logical pixels; none when no view can be started.
using HeadlessWebViewFactory = std::function<std::unique_ptr<HeadlessWebView>(const QSize& size)>;
