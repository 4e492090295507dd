#pragma once

// Registers the classes of the model library that are created by name (the resource configuration
// "ResourceAccessConfigImpl" and the article configuration "ArticleConfigImpl", which customer classes may
// replace). Called once at start-up.
void registerModelClasses();
