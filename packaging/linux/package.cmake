# The Debian package of the Linux build (scripts/package.sh): brackwen_1.01a_amd64.deb, which
# installs under /usr what packaging/linux/install.cmake names. Its dependencies are read from
# the programs (dpkg-shlibdeps); the desktop, MIME and icon caches are brought up to date by
# Debian's triggers, so the package has no maintainer scripts.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Besides the libraries: sensible-editor, the first editor the terminal tries for the statement.
set(CPACK_DEBIAN_PACKAGE_DEPENDS sensible-utils)
# The drivers that --sqlite and the examples use; others as the user's data sources need.
# xdg-open opens the help document from the window.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsqliteodbc, odbc-postgresql, odbc-mariadb, xdg-utils")
# The long description, below the synopsis (CPACK_PACKAGE_DESCRIPTION_SUMMARY), a "." line
# between paragraphs.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "\
Brackwen prepares data for rule and decision-tree learners. Given a names
file (the attributes of a data set, their types and a target attribute) and a
database reachable through ODBC, it maps every attribute to a column, builds
one SELECT that joins the tables involved, lets the user see and edit it,
runs it and writes every row as one line of the data file beside the names
file, checking every value against its attribute's type.
.
brackwen runs at the terminal or unattended; brackwen-gui shows a window and
opens names files from the desktop's file manager.")
# Debian ships programs without their debugging sections.
set(CPACK_STRIP_FILES ON)
