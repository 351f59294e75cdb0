# Writes a ZIP with names and links that must never land outside the export folder.
import sys
import zipfile

z = zipfile.ZipFile(sys.argv[1], 'w')
z.writestr('notes/deep/a.md', 'A')
z.writestr('top.md', 'new top')
z.writestr('dir/', '')
z.writestr('../evil.md', 'evil')
z.writestr('/abs-evil.md', 'evil')
z.writestr('x/../../up-evil.md', 'evil')
link = zipfile.ZipInfo('link.md')
link.create_system = 3
link.external_attr = 0o120777 << 16
z.writestr(link, '/etc/passwd')
z.writestr('empty.md', '')
z.writestr('out/through-link.md', 'evil')
z.writestr('out/made/through-link.md', 'evil')
z.close()
