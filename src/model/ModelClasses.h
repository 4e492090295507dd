#pragma once

// Registers the classes of the model library that are created by name (the resource configuration
// "ResourceAccessConfigImpl" and the article configuration "ArticleConfigImpl", which customer classes may
// replace), and files the aggregate classes under their bases so that kind questions by name ("is it an
// AggregatePosition?") answer for their subclasses too. Called once at start-up.
void registerModelClasses();
