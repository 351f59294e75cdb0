#include "app/util/domain_name.h"

#include <QStringList>
#include <QUrl>
#include <libpsl.h>

namespace {

// The newest list the system has (its data file, else the one built into the library);
// loaded once, kept for the process.
const psl_ctx_t* suffixList() {
  struct Holder {
    Holder() : latest(psl_latest(nullptr)) {}
    ~Holder() {
      if (latest) psl_free(latest);
    }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
    psl_ctx_t* latest;
  };
  static const Holder holder;
  return holder.latest ? holder.latest : psl_builtin();
}

bool isLdhLabel(const QString& label) {
  if (label.isEmpty() || label.startsWith(u'-') || label.endsWith(u'-')) return false;
  for (const QChar c : label)
    if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-')) return false;
  return true;
}

// The encoder refuses an over-long label without saying why: when both halves of it
// encode, its length was the fault.
bool tooLongForAce(const QString& label) {
  if (label.size() > DomainName::kMaxLabel) return true;
  const qsizetype half = label.size() / 2;
  return !QUrl::toAce(label.left(half)).isEmpty() && !QUrl::toAce(label.mid(half)).isEmpty();
}

bool labelRuleSaysSubdomain(const QString& domain) {
  return domain.contains(u'.') && domain.split(u'.').size() >= 3;
}

}  // namespace

QString DomainName::normalized(const QString& typed) { return typed.trimmed().toLower(); }

std::optional<QString> DomainName::problem(const QString& domain) {
  const QString invalid = QStringLiteral("That is not a valid domain name.");
  if (domain.isEmpty()) return invalid;
  qsizetype total = 0;
  const QStringList labels = domain.split(u'.');
  for (const QString& label : labels) {
    // Each label on its own, so that an over-long one is told as such.
    const QString ace = label.isEmpty() ? QString() : QString::fromLatin1(QUrl::toAce(label));
    if (ace.isEmpty() && label.size() > 1 && tooLongForAce(label))
      return QStringLiteral("Each part of a domain name can be at most 63 characters.");
    if (!isLdhLabel(ace)) return invalid;
    if (ace.size() > kMaxLabel) return QStringLiteral("Each part of a domain name can be at most 63 characters.");
    total += ace.size();
  }
  total += labels.size() - 1;
  if (total > kMaxName) return QStringLiteral("A domain name can be at most 253 characters.");
  // The whole name as well: IDNA rules that span labels (mixed scripts, bidi) apply to it.
  if (QUrl::toAce(domain).isEmpty()) return invalid;
  return std::nullopt;
}

DomainName::RecordKind DomainName::recordKind(const QString& domain) {
  const QString name = normalized(domain);
  const QByteArray ace = QUrl::toAce(name);
  const psl_ctx_t* list = suffixList();
  const QStringList labels = (ace.isEmpty() ? name : QString::fromLatin1(ace)).split(u'.');
  if (list && !name.isEmpty()) {
    // The longest suffix the list knows, without its catch-all rule for unknown ends.
    for (qsizetype i = 0; i < labels.size(); ++i) {
      const QByteArray suffix = labels.mid(i).join(u'.').toUtf8();
      if (suffix.isEmpty()) continue;
      if (psl_is_public_suffix2(list, suffix.constData(), PSL_TYPE_ICANN | PSL_TYPE_NO_STAR_RULE)) {
        const qsizetype suffixLabels = labels.size() - i;
        return labels.size() > suffixLabels + 1 ? RecordKind::subdomain : RecordKind::apex;
      }
    }
  }
  return labelRuleSaysSubdomain(name) ? RecordKind::subdomain : RecordKind::apex;
}

QString DomainName::routingInstruction(const QString& domain) {
  return recordKind(domain) == RecordKind::subdomain ? QStringLiteral("CNAME to") : QStringLiteral("A / ALIAS record to");
}

QString DomainName::hostedSuffix(const QString& permanentHost, const QString& addressHost) {
  const QString host = permanentHost.isEmpty() ? addressHost : permanentHost;
  const qsizetype dot = host.indexOf(u'.');
  return dot < 0 ? QString() : host.mid(dot);
}
