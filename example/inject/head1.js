// Lets stylesheets tell a page with scripts from one without.
document.documentElement.classList.add("js");
